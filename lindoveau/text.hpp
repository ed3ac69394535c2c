// Comparing names: accent-folding lower case, and Unicode letter/number tests.
#pragma once

#include <string>
#include <string_view>

namespace lindoveau::text {

// Full Unicode lower case, then à á â ä → a, ç → c, è é ê ë → e, í î ï → i,
// ó ô ö → o, ù ú û ü → u and ’ → '; every other character unchanged.
std::string fold_lower(std::string_view text);
// Appends the folded form of one already lower-cased character.
void push_folded(std::string& out, char32_t c);
// A Unicode letter or number.
bool is_alphanumeric(char32_t c);

}  // namespace lindoveau::text
