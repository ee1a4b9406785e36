// Rich-text files of the rich edit: the text written as a plain rich-text document, and the text
// read back from one (control words for paragraphs, tabs, escapes and characters; groups of
// fonts, colours, styles, pictures and other destinations skipped).
#pragma once
#include <string>

namespace KUVO {

std::string TextToRtf(const std::wstring& text);
// The text of a document that begins with "{\rtf", else the bytes as UTF-8.
std::wstring TextFromRtf(const std::string& doc);

}  // namespace KUVO
