#pragma once
#include <string>

// Texts of the applied language; empty before the first one is applied.
struct TranslatedStrings {
  std::string OnlineHelpQuestion;
  std::string OverwriteQuestion;
  std::string CropQuestion;
  std::string StopProcessQuestion;
  std::string UpToDateNotice;
  std::string DownloadVersionText;
  std::string RealisticFrameWord;
  std::string ColoredFrameWord;
  std::string TextureWord;
  std::string NewScriptMsg;  // the script window's
};
