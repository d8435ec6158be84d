// DEF texts: the parsed tree and the lookups with their messages.
#include <gtest/gtest.h>

#include "resource/def_parse.h"
#include "script/errors.h"

namespace {

// A compact picture of a tree: sections as NAME{...}, named elements as name=, integers as
// numbers, strings quoted, arrays in braces.
std::string Show(const DEFELEM& element) {
  std::string out;
  if (!element.name.empty()) out.append(element.name).append("=");
  if (element.flags == DEFELEM::kInteger) return out.append(std::to_string(element.value));
  if (element.flags == DEFELEM::kString) return out.append("\"").append(element.text).append("\"");
  // A section keeps its own name in text and leaves name empty, so no equals sign is written for
  // it.
  if (element.flags == DEFELEM::kSection) out.append(element.text);
  out.append("{");
  for (size_t i = 0; i < element.children.size(); ++i) {
    if (i) out.append(" ");
    out.append(Show(*element.children[i]));
  }
  return out.append("}");
}

// Parse must return 1 even for empty or unterminated text, so the rows below can differ only in
// the tree.
std::string Parse(const char* text) {
  DefParse parser;
  EXPECT_EQ(parser.Parse(text), 1);
  std::string out;
  for (auto& section : parser.Sections()) {
    if (!out.empty()) out.append(" ");
    out.append(Show(*section));
  }
  return out;
}

TEST(DefParseTree, Table) {
  struct Case {
    const char* text;
    const char* tree;
  };
  // A section name runs up to white space, which is why "[ANIM]" yields the name "ANIM]". A
  // percent sign ends the whole text, and a semicolon skips the rest of its line. Only
  // double-quoted strings are joined by '+'. Integers wrap to 32 bits: 12345678901 less three
  // times 4294967296 is -539222987. A minus without digits counts as 0.
  const Case cases[] = {
      {"[ANIM anim=1 ]", "ANIM{anim=1}"},
      {"[ANIM]\nanim=1\n]", "ANIM]{anim=1}"},
      {"[A x = {1, -2, {3}} ]", "A{x={1 -2 {3}}}"},
      {"[A s = 'abc' + \"def\" ]", "A{s=\"abc\" \"def\"}"},
      {"[A s = \"ab\" + \"cd\" +\n \"ef\" t='x' ]", "A{s=\"abcdef\" t=\"x\"}"},
      {"[A s = \"ab\" + 5 ]", "A{s=\"ab\" 5}"},  // the '+' is lost, the 5 is the next element
      {"%[A x=1 ]", ""},
      {"[A x=1 ] % [B y=2 ]", "A{x=1}"},
      {"; comment [X]\n[A x=1, y=2 ; z=3\n ]", "A{x=1 y=2}"},
      {"[A name ] [B y=2 ]", "A{2}"},  // a name without a value eats the ']'; A runs to B's ']'
      {"[A e={} -x 12345678901 ]", "A{e={} 0 x=-539222987}"},
      {"[A x=-  ]", "A{x=0}"},
      {"[A \"unterminated", "A{\"unterminated\"}"},
      {"[A x={1, {2, ", "A{x={1 {2}}}"},
      {"[A a_b-c9=7 ? ]", "A{a_b-c9=7}"},
      {"[A \xe3\x81\x82=1 ]", "A{1}"},  // bytes above 0x7F are no letters
      {"[A x=1 ]\n[a x=2 ]", "A{x=1} a{x=2}"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.tree) << c.text;
}

TEST(DefParseTree, DeepNestingNeitherOverflowsTheStackNorLosesElements) {
  // A damaged file may open braces without end; parsing and freeing such a tree must not recurse.
  constexpr int kDepth = 1000000;
  // A is closed properly, while B ends inside its open braces, so both complete and cut nesting
  // are covered.
  std::string text = "[A x=" + std::string(kDepth, '{') + "7" + std::string(kDepth, '}') + " y=2 ] [B " +
                     std::string(kDepth, '{');
  DefParse parser;
  parser.Parse(text.c_str());
  DEFELEM* section = parser.GetSection("A");
  // Finding y shows that all the closing braces of x were matched and that parsing went on in
  // section A.
  EXPECT_EQ(section->GetName("y")->value, 2);
  DEFELEM* element = section->GetName("x");
  // x is already the outermost array, so kDepth - 1 steps reach the innermost one, whose only
  // element is the 7. The walk is a loop because Show would recurse a million levels deep.
  for (int depth = 1; depth < kDepth; ++depth) {
    ASSERT_EQ(element->GetCount(), 1) << depth;
    element = element->GetArray(0);
  }
  EXPECT_EQ(element->GetArray(0)->value, 7);
  EXPECT_EQ(parser.GetSection("B")->GetCount(), 1);
}

TEST(DefParseLookup, FindsByNameIgnoringCaseAndThrowsExactMessages) {
  DefParse parser;
  // Two section names differ only in case. The lookup of "anim" must return the first, so
  // "second", which only the other one holds, is reported as an illegal name below.
  parser.Parse("[ANIM anim=1 ANIM_TEX={\"a\" \"b\"} ] [anim second=2 ]");
  DEFELEM* section = parser.GetSection("anim");
  EXPECT_EQ(section->GetName("anim")->value, 1);
  DEFELEM* tex = section->GetName("anim_tex");
  EXPECT_EQ(tex->GetCount(), 2);
  EXPECT_EQ(tex->GetArray(1)->text, "b");
  // An integer counts as having no elements, so even index 0 is illegal on it.
  EXPECT_EQ(section->GetName("anim")->GetCount(), 0);

  struct Case {
    std::function<void()> lookup;
    int line;
    const char* message;
  };
  // The lambdas hold references to the parser and to elements of its tree, so they have to run
  // before Clear. The line numbers are part of the expected exception, not positions in this test.
  const Case cases[] = {
      {[&] { parser.GetSection("FACE"); }, 424, "DefParse::GetSection - Illegal Section FACE -"},
      {[&] { section->GetName("second"); }, 39, "DEFELEM::GetName - Illegal Name second -"},
      {[&] { tex->GetArray(2); }, 55, "DEFELEM::GetArray - Illegal Index 2 -"},
      {[&] { tex->GetArray(-1); }, 55, "DEFELEM::GetArray - Illegal Index -1 -"},
      {[&] { section->GetName("anim")->GetArray(0); }, 55, "DEFELEM::GetArray - Illegal Index 0 -"},
  };
  for (const Case& c : cases) {
    try {
      c.lookup();
      // Reached only when the lookup did not throw.
      ADD_FAILURE() << c.message;
    } catch (const ExceptionHandle& e) {
      EXPECT_STREQ(e.Source, "defparse");
      EXPECT_EQ(e.Line, c.line);
      EXPECT_STREQ(e.Message, c.message);
    }
  }
  parser.Clear();
  EXPECT_THROW(parser.GetSection("ANIM"), ExceptionHandle);
}

}  // namespace
