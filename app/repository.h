#pragma once
// The resource form: never shown, it carries the built-in pictures the
// effects stamp, tile and blend, and the interface-language and donation
// texts. Its pictures are read through the artwork store; the paper grain
// is also a picture control that takes its picture's size.
#include <map>
#include <string>
#include <vector>

#include "imaging/artwork.h"
#include "platform/ui/forms.h"

class Program;

class TRepository : public TForm {
 public:
  explicit TRepository(Program& program);

  // The paper grain (1452 x 1032); laid out 57 x 64, it measures its
  // picture once created.
  TImage Image1{this, "Image1"};

  TBitmap& CustomBrush();
  TBitmap& Form1ImageList1();            // 9 ink hatching tiles, 3 x 3 cells of 100 x 200
  TBitmap& Form1ImageList2();            // 38 brush tips, 5 x 8 cells of 250 x 250
  TBitmap& Form4ImageList1();            // 10 paper textures, 5 x 2 cells of 256 x 256
  TBitmap& RepositoryPencilImageList();  // 10 pencil tones, 5 x 2 cells of 256 x 205
  TBitmap& PencilStroke();
  TBitmap& PencilStroke2();
  TBitmap& PaintBrush3D();  // pf32bit with alpha

  // The 23 interface languages, in the repository's order.
  static const std::vector<std::string>& LanguageNames();
  // Interface text list of a language (entry N is text N), from
  // resources/languages/<name>.txt; throws EInOutError naming the file.
  const std::vector<std::string>& LanguageText(const std::string& name);
  // Donation message of a language, from resources/donation/<name>.txt.
  const std::vector<std::string>& DonationMemo(const std::string& name);

  void FormCreate();

 private:
  const std::vector<std::string>& TextList(std::map<std::string, std::vector<std::string>>& cache,
                                           const std::string& folder, const std::string& name);
  ArtworkStore& artwork_;
  std::map<std::string, std::vector<std::string>> languages_;
  std::map<std::string, std::vector<std::string>> donations_;
};
