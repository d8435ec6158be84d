#pragma once
// The lexer's character classes, shared with the readers of names inside message texts.

// 1 for A-Z, a-z, 0-9, '_' and '@': the bytes of a name.
int IsIdentChar(int c);
