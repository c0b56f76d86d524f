/*
 * Returns the shared errors as function-local statics, the same object on every call, and matches
 * text against the encrypted-value pattern.
 */
#include "record_model/constants.h"

#include <re2/re2.h>

namespace record_model {

const sdk::Error& ErrEmptyItem() {
  static const sdk::Error error = sdk::Error::New("empty item specified defaulting to false");
  return error;
}

const sdk::Error& ErrReadOnly() {
  static const sdk::Error error = sdk::Error::New("ETCD is read only");
  return error;
}

bool IsEncryptedValue(std::string_view text) {
  static const RE2 pattern(re2::StringPiece(kEncryptedValuePattern.data(), kEncryptedValuePattern.size()));
  // The pattern's ^ and $ make this partial match cover the whole text.
  return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), pattern);
}

}  // namespace record_model
