/*
 * Fills templates by scanning for "/:name" with RE2, copying the literal text between matches, and
 * substituting each known variable or keeping the segment as written.
 */
#include "record_model/path_template.h"

#include <re2/re2.h>

namespace record_model {
namespace {

// Compiled on first use: start-up registration never resolves a path.
const RE2& VariableSegment() {
  // The name needs at least one character, so "/:" alone stays literal text.
  static const RE2 pattern("/:([^/$]+)");
  return pattern;
}

}  // namespace

ResolvedPath ResolvePath(std::string_view pathTemplate, const PathVars& vars) {
  ResolvedPath result;
  const RE2& pattern = VariableSegment();
  re2::StringPiece text(pathTemplate.data(), pathTemplate.size());
  re2::StringPiece match[2];
  std::size_t pos = 0;
  while (pos < text.size() && pattern.Match(text, pos, text.size(), RE2::UNANCHORED, match, 2)) {
    // Match gives pointers into text, so the offset is the pointer difference.
    std::size_t start = static_cast<std::size_t>(match[0].data() - text.data());
    result.path.append(pathTemplate.substr(pos, start - pos));
    auto var = vars.find(std::string_view(match[1].data(), match[1].size()));
    if (var != vars.end()) {
      result.path += '/';
      result.path += var->second;
    } else {
      result.path.append(match[0].data(), match[0].size());
      result.complete = false;
    }
    // Resuming after the whole match means a substituted value is never rescanned.
    pos = start + match[0].size();
  }
  result.path.append(pathTemplate.substr(pos));
  return result;
}

}  // namespace record_model
