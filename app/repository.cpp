/*
 * Serves the built-in pictures and the language and donation texts to the other windows. Pictures
 * are passed on from the program's artwork store, while texts are read from disk when first asked
 * for and then kept for the life of the form.
 */
#include "app/repository.h"

#include <fstream>

#include "app/program.h"
#include "platform/core/errors.h"

// Only a reference to the store is kept; Program declares the store before its form slots, so it
// outlives this form.
TRepository::TRepository(Program& program) : TForm("Repository"), artwork_(program.Artwork()) {
  Image1.SetBounds(0, 0, 57, 64);
  Image1.SetPicture(artwork_.Get(Artwork::PaperGrain));
  OnCreate = [this] { FormCreate(); };
}

void TRepository::FormCreate() {
  // The sepia renderer sizes its grain from this control: the picture's size.
  Image1.SetAutoSize(true);
}

TBitmap& TRepository::CustomBrush() { return artwork_.Get(Artwork::CustomBrush); }
TBitmap& TRepository::Form1ImageList1() { return artwork_.Get(Artwork::InkHatching); }
TBitmap& TRepository::Form1ImageList2() { return artwork_.Get(Artwork::BrushTips); }
TBitmap& TRepository::Form4ImageList1() { return artwork_.Get(Artwork::PaperTextures); }
TBitmap& TRepository::RepositoryPencilImageList() { return artwork_.Get(Artwork::PencilTones); }
TBitmap& TRepository::PencilStroke() { return artwork_.Get(Artwork::PencilStroke); }
TBitmap& TRepository::PencilStroke2() { return artwork_.Get(Artwork::PencilStroke2); }
TBitmap& TRepository::PaintBrush3D() { return artwork_.Get(Artwork::PaintBrush3D); }

const std::vector<std::string>& TRepository::LanguageNames() {
  static const std::vector<std::string> names = {
      "English", "French",    "German",  "Italian", "Russian",    "Polish",   "Czech", "Finnish",
      "Dutch",   "Romanian",  "Arab",    "Spanish", "Afrikaans",  "Swedish",  "Greek", "Latvian",
      "Turkish", "Hungarian", "Chinese", "Serbian", "Portuguese", "Japanese", "Hangul"};
  return names;
}

// Languages and donations have separate caches, because the same name can be a key in both
// folders.
const std::vector<std::string>& TRepository::LanguageText(const std::string& name) {
  return TextList(languages_, "languages", name);
}

const std::vector<std::string>& TRepository::DonationMemo(const std::string& name) {
  return TextList(donations_, "donation", name);
}

const std::vector<std::string>& TRepository::TextList(std::map<std::string, std::vector<std::string>>& cache,
                                                      const std::string& folder, const std::string& name) {
  // References into a std::map stay valid when other entries are added, so earlier results survive
  // later calls.
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  const std::string path = ResourceDirectory() + "/" + folder + "/" + name + ".txt";
  std::ifstream in(path, std::ios::binary);
  // Thrown before anything is cached, so the next call tries the file again.
  if (!in) throw EInOutError("TRepository: the text list " + path + " is missing");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Binary mode keeps the carriage return of a CR LF line end, so it is cut here. Empty lines
    // are kept, since dropping one would shift the later entry numbers.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return cache.emplace(name, std::move(lines)).first->second;
}
