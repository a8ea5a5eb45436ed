#pragma once
// The program's own messages beyond the interface text lists, in the chosen
// interface language. Each message is known by its English text, so one
// without a translation still reads, in English.
#include <exception>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The message in the current language.
std::string Tr(std::string_view english);
// The same with "{1}", "{2}", ... replaced by the arguments in order.
std::string Tr(std::string_view english, std::initializer_list<std::string> args);

// An error's message in the current language. The layers below have no
// catalogue: what they raise by kind (a name that is no file) is put in
// words here; any other error reads as raised.
std::string ErrorMessage(const std::exception& error);

// One language's messages, English text to translation, from every topic
// file ("*.txt") of `folder`. A topic file holds blocks of lines
// "Language: text" that begin with an "English:" line; "#" starts a comment
// line and "\n" stands for a line break. What cannot be read is passed over:
// the messages then show in English.
std::map<std::string, std::string> ReadMessages(const std::string& folder, const std::string& language);

// The language the messages show in from now on ("English": the texts as
// written).
void SetMessageLanguage(const std::string& folder, const std::string& language);
void SetMessageTable(std::map<std::string, std::string> table);

// Each block of one topic file's text: its English text and every
// translation by language name, or the first problem found (a line that is
// not "Name: text", a block without its "English:" line, a language twice).
struct MessageBlock {
  std::string English;
  std::map<std::string, std::string> Translations;
  int Line = 0;
};
struct MessageTopic {
  std::vector<MessageBlock> Blocks;
  std::string Problem;
};
MessageTopic ParseMessageTopic(std::string_view text);
