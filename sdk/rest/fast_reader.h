// A fast reader for the elements of large replies: one flat object whose
// fields are texts and switches. It declines (returns false) whenever the text
// holds anything it does not handle the way the document decoder does, and
// the caller then decodes the text that way.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace sdk::rest {

// Receives what the reader finds, in order.
class FlatSink {
 public:
  virtual ~FlatSink() = default;
  // A field's value; false when the field holds the other kind, which the
  // reader leaves to the document decoder and its error text.
  virtual bool Text(std::size_t field, std::string_view value) = 0;
  virtual bool Flag(std::size_t field, bool value) = 0;
};

// Reads one object whose members named exactly like keys[i] go to field i;
// other members are skipped, nulls leave a field alone. True when the whole
// text was read this way; false as soon as the text is malformed, not valid
// UTF-8, nests deeply, repeats a field, names one in another letter case, or
// gives it a value of another kind: whatever the sink received then must be
// thrown away. The scratch buffer is kept by the caller across many texts.
bool ReadFlatObject(std::string_view text, std::span<const std::string_view> keys, FlatSink& sink,
                    std::string& scratch);

// True when the text is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF) and holds no NUL byte.
bool ValidUTF8WithoutNul(std::string_view text);

// Whether two keys are equal when ASCII letters are compared without case,
// the way a key finds its field when no exact match exists.
bool EqualFold(std::string_view a, std::string_view b);

}  // namespace sdk::rest
