/*
 * Checks that the shared errors keep their messages and identity, and that the encrypted-value
 * format and pattern agree.
 */
#include "record_model/constants.h"

#include <gtest/gtest.h>

namespace record_model {
namespace {

TEST(Constants, ErrorsAreSharedValues) {
  EXPECT_EQ(ErrEmptyItem().Message(), "empty item specified defaulting to false");
  EXPECT_EQ(ErrReadOnly().Message(), "ETCD is read only");
  EXPECT_TRUE(SameError(ErrReadOnly(), ErrReadOnly()));
  // A new error with the same message is not SameError, since the comparison uses value(), not the
  // message.
  EXPECT_FALSE(SameError(ErrReadOnly(), sdk::Error::New("ETCD is read only")));
}

TEST(Constants, EncryptedValuesAreRecognised) {
  std::string formatted = sdk::Sprintf(kEncryptedValueFormat, "root-key", 3, "aes256gcm", "c2VjcmV0Cg==");
  EXPECT_EQ(formatted, "E@N@C@R@Y@P@Troot-key:3:aes256gcm::c2VjcmV0Cg==");
  struct Case {
    const char* text;
    bool want;
  };
  // The payload may hold colons and newlines and fields may be empty, but exactly "::" must follow
  // three fields and nothing may precede the marker.
  const Case cases[] = {
      {"E@N@C@R@Y@P@Troot-key:3:aes256gcm::c2VjcmV0Cg==", true},
      {"E@N@C@R@Y@P@Tk:1:c::payload:with::colons\nand lines", true},
      {"E@N@C@R@Y@P@T::::", true},
      {"E@N@C@R@Y@P@Tk:1:c:payload", false},
      {"E@N@C@R@Y@P@Tk:1::payload", false},
      {"xE@N@C@R@Y@P@Tk:1:c::p", false},
      {"plain text", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsEncryptedValue(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace record_model
