/*
 * Works out the batch's output names from the input paths alone, without touching the disk.
 * BatchOutputPaths names each input through BatchOutputName and numbers repeats; BatchFormatOf
 * later reads the format back from the finished name, so the two must agree on extensions.
 */
#include "automation/batch_output.h"

#include <set>

#include "platform/graphics/picture_io.h"

namespace {

const char* const kSuffix = "_Artimorphica";

// The extension's start in a file name (npos when it has none).
size_t ExtensionAt(const std::string& name) {
  // A leading dot starts no extension: ".photo" is all stem.
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string::npos : dot;
}

bool Writable(const std::string& lowerExtension) {
  return lowerExtension == ".jpg" || lowerExtension == ".jpeg" || lowerExtension == ".png" || lowerExtension == ".bmp";
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace

std::string BatchOutputName(const std::string& inputPath) {
  const std::string name = FileNameOf(inputPath);
  const size_t dot = ExtensionAt(name);
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  if (!Writable(LowerExtension(name))) return stem + kSuffix + ".bmp";
  return stem + kSuffix + extension;
}

BatchFormat BatchFormatOf(const std::string& outputName) {
  const std::string ext = LowerExtension(outputName);
  if (ext == ".jpg" || ext == ".jpeg") return BatchFormat::Jpeg;
  if (ext == ".png") return BatchFormat::Png;
  // Matches the ".bmp" that BatchOutputName gives to types outside Writable.
  return BatchFormat::Bmp;
}

std::vector<std::string> BatchOutputPaths(const std::string& folder, const std::vector<std::string>& inputs) {
  std::vector<std::string> paths;
  std::set<std::string> taken;
  for (const std::string& input : inputs) {
    const std::string name = BatchOutputName(input);
    std::string path = Joined(folder, name);
    const size_t dot = ExtensionAt(name);
    // Inputs a/x.jpg, b/x.jpg and c/x.jpg give x_Artimorphica.jpg, x_Artimorphica_2.jpg and
    // x_Artimorphica_3.jpg. Only this batch's paths are compared; files already on disk are left
    // to the saving step.
    for (int n = 2; taken.count(path) != 0; ++n)
      path = Joined(folder, name.substr(0, dot) + "_" + std::to_string(n) + name.substr(dot));
    taken.insert(path);
    paths.push_back(path);
  }
  return paths;
}
