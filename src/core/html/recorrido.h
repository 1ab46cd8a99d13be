#pragma once
// Walking a parsed page in document order without a stack: a page can nest deeper than
// recursion allows, and a reader in the child process may not take memory for one.
#include <gumbo.h>

namespace html {

// The node after `n` in document order, or null after the last; `entrar` false skips
// n's children.
const GumboNode* siguiente(const GumboNode* n, bool entrar = true);

}  // namespace html
