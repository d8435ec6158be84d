/*
 * Builds and tears down expression trees and the arguments that own them. A node's type decides
 * whether its value is a number, a counted reference to an interned name or a text of its own, and
 * so how it is released. DestroyTree unlinks a node from its parent, releases everything below it
 * and then frees the node; ScriptArg::Release relies on it for both the single value and the list.
 */
#include "script/script_exp.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/text_encoding.h"
#include "script/errors.h"

namespace {

// Node memory: an exhausted heap is a script error with line 0, the failing statement fills it in.
void* AllocOrThrow(std::size_t size, const char* who) {
  // malloc(0) may return NULL, which would look like an exhausted heap.
  void* p = std::malloc(size ? size : 1);
  if (!p)
    throw TextScript::ScriptError2(0, "%s",
                                   platform::Utf8ToCp932(std::string(who) + " : メモリが足りません。").c_str());
  return p;
}

}  // namespace

ScriptExp::ScriptExp(int32_t type, int32_t number) : type(type) {
  ExpressionNames();
  value.number = number;
}

ScriptExp::ScriptExp(int32_t type, const char* text) : type(type) {
  if (type & kExpNameFlag) {
    value.name = ExpressionNames().Intern(text);
    return;
  }
  const std::size_t length = std::strlen(text);
  value.text = static_cast<char*>(Alloc(length + 1));
  std::memcpy(value.text, text, length + 1);
}

void* ScriptExp::operator new(std::size_t size) {
  return Alloc(size);
}
void ScriptExp::operator delete(void* p) {
  std::free(p);
}

void* ScriptExp::Alloc(std::size_t size) {
  return AllocOrThrow(size, "ScriptExp::Alloc");
}

void ScriptExp::Free(void* p) {
  std::free(p);
}

// A child already in this slot is not released, so a caller replacing one must deal with it first.
void ScriptExp::SetLeft(ScriptExp* child) {
  left = child;
  if (child) child->parent = this;
}

void ScriptExp::SetRight(ScriptExp* child) {
  right = child;
  if (child) child->parent = this;
}

void ScriptExp::Append(ScriptExp* node) {
  ScriptExp* last = this;
  while (last->next) last = last->next;
  last->next = node;
  // The parent of a list member is the list's head, not its predecessor, so RemoveChild can search
  // the chain from there.
  node->parent = this;
}

int ScriptExp::RemoveChild(ScriptExp* child) {
  if (!child) return 0;
  if (left == child) left = nullptr;
  if (right == child) right = nullptr;
  // Closes the gap around a list member: removing B from A, B, C leaves A linked to C and B alone.
  for (ScriptExp* n = this; n; n = n->next) {
    if (n->next == child) {
      n->next = child->next;
      child->next = nullptr;
      break;
    }
  }
  child->parent = nullptr;
  // Any child that is not NULL gives 1, even when no link to it was found.
  return 1;
}

// A list member loses its next link in RemoveChild, so its followers survive; destroying the
// list's head takes the whole list with it.
void ScriptExp::Destroy() {
  if (parent) parent->RemoveChild(this);
  ReleaseContents();
}

void ScriptExp::ReleaseContents() {
  // Walks the subtree with an explicit stack: a long left-associative chain such as a + b + c + ...
  // is as deep as it is long.
  std::vector<ScriptExp*> pending;
  auto releaseOwn = [](ScriptExp* n) {
    if (n->type & kExpNameFlag) {
      if (n->value.name) n->value.name->Release();
    } else if (n->type == kExpText) {
      std::free(n->value.text);
    } else if (n->type == kExpTemporary) {
      delete[] n->value.text;
    }
    n->value.number = 0;
  };
  auto detachChildren = [&pending](ScriptExp* n) {
    for (ScriptExp* child : {n->next, n->left, n->right})
      if (child) pending.push_back(child);
    // The root outlives this call, so its links must not keep pointing at nodes freed below.
    n->next = n->left = n->right = nullptr;
  };
  releaseOwn(this);
  detachChildren(this);
  while (!pending.empty()) {
    ScriptExp* n = pending.back();
    pending.pop_back();
    releaseOwn(n);
    detachChildren(n);
    delete n;
  }
}

void ScriptExp::DestroyTree(ScriptExp* node) {
  if (!node) return;
  node->Destroy();
  delete node;
}

const char* ScriptExp::GetString() const {
  switch (type) {
    case kExpText:
    case kExpTemporary:
      return value.text;
    case kExpNumberVariable:
    case kExpNumberElement:
    case kExpTextVariable:
    case kExpTextElement:
      return value.name->name;
    // An operator node, for one, has no string and ends up here.
    default:
      throw TextScript::ScriptError2(0, "%s", platform::Utf8ToCp932("式のタイプが違います").c_str());
  }
}

ScriptArg::ScriptArg(const char* argName, ScriptExp* argValue) : value(argValue) {
  NameTable& table = ArgumentNames();
  if (argName) name = table.Intern(argName);
}

void* ScriptArg::operator new(std::size_t size) {
  return Alloc(size);
}
void ScriptArg::operator delete(void* p) {
  std::free(p);
}

void* ScriptArg::Alloc(std::size_t size) {
  return AllocOrThrow(size, "ScriptArg::Alloc");
}

void ScriptArg::Release() {
  if (name) name->Release();
  name = nullptr;
  ScriptExp::DestroyTree(value);
  ScriptExp::DestroyTree(list);
  // With the pointers cleared, a repeated Release finds nothing left to free.
  value = nullptr;
  list = nullptr;
}

void ScriptArg::FreeChain(ScriptArg* head) {
  while (head) {
    // Read before the delete, since the link is gone with the record.
    ScriptArg* following = head->next;
    head->Release();
    delete head;
    head = following;
  }
}
