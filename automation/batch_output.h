#pragma once
// Where the batch writes each result: the input's name with
// "_Artimorphica" before its extension, in the output folder, in the
// format its extension names.
#include <string>
#include <vector>

enum class BatchFormat { Jpeg, Png, Bmp };

// photo.jpg gives photo_Artimorphica.jpg, the extension as the input has
// it; an input of a type the batch does not write (anim.gif) is written as
// BMP, and its name says so: anim_Artimorphica.bmp.
std::string BatchOutputName(const std::string& inputPath);
BatchFormat BatchFormatOf(const std::string& outputName);
// The output path of every input, in order. Inputs of the same name from
// different folders would meet in one output file: the second and later
// are numbered (photo_Artimorphica_2.jpg, ...), so that none overwrites the
// result of another.
std::vector<std::string> BatchOutputPaths(const std::string& folder, const std::vector<std::string>& inputs);
