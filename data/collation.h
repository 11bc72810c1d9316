#pragma once

#include <QString>
#include <QStringView>
#include <string>

// Zelto's collation for headwords: case folding that treats I, ı, İ and i alike and drops
// the circumflex of â, î, û; Turkish alphabetical order on the folded text.
namespace Collation {

QString fold(QStringView text);
// <0, 0, >0 in ascending order of the folded texts.
int compare(QStringView a, QStringView b);
// True when the folded value begins with the folded prefix; an empty prefix matches only
// an empty value.
bool hasPrefix(QStringView value, QStringView prefix);

// Appends the sort key of text: byte strings that compare (memcmp) in the collation's order,
// and one text's folded form begins with another's exactly when its key begins with the
// other's key.
void appendKey(QStringView text, std::string& key);
// Writes the key at out, which has room for kMaxKeyBytesPerUnit bytes per unit of text;
// returns its end.
char* writeKey(QStringView text, char* out);
// Each letter of the alphabet is one byte of a key, kLetterKeyBytes of them in a row from
// kFirstLetterKeyByte on; below them lie the key bytes of spaces, digits and signs, above
// them those of the rest, two bytes or more each.
constexpr unsigned char kFirstLetterKeyByte = 'a';
constexpr unsigned kLetterKeyBytes = 31;
// The most any UTF-16 unit adds to a key.
constexpr std::size_t kMaxKeyBytesPerUnit = 4;
// writeKey, and the text's UTF-8 written at utf8 with room for three bytes per unit, in one
// pass, both ends moved on: for the texts of the letters most headwords are made of, true.
// False, both left as they were, for a text with any unit from U+0250 on.
bool writeKeyAndUtf8(QStringView text, char*& key, char*& utf8);
std::string key(QStringView text);

}  // namespace Collation
