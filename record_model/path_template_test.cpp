/*
 * Table test of ResolvePath covering full, partial and no substitution, literal paths, and the
 * edge cases where a colon does not start a variable.
 */
#include "record_model/path_template.h"

#include <gtest/gtest.h>

namespace record_model {
namespace {

TEST(ResolvePath, FillsKnownVariablesAndMarksTheRest) {
  const PathVars vars = {{"clusterID", "c1"}, {"workerID", "w7"}, {"zone", "dal10"}};
  struct Case {
    const char* tmpl;
    // A reference; the three maps it binds to are locals that outlive the case array.
    const PathVars& vars;
    const char* want;
    bool complete;
  };
  // Names only the cluster, so the worker segment stays as written and the result is incomplete.
  const PathVars partial = {{"clusterID", "c1"}};
  const PathVars none;
  const Case cases[] = {
      {"/clusters/:clusterID/workers/:workerID", vars, "/clusters/c1/workers/w7", true},
      {"/clusters/:clusterID/workers/:workerID", partial, "/clusters/c1/workers/:workerID", false},
      {"/clusters/:clusterID/workers/:workerID", none, "/clusters/:clusterID/workers/:workerID", false},
      {"/static/path", none, "/static/path", true},
      {"", none, "", true},
      // A name ends at "/" or "$"; text after "$" is kept.
      {"/z/:zone$suffix/x", vars, "/z/dal10$suffix/x", true},
      // Only a colon right after a slash starts a variable.
      {"/a:zone/:zone", vars, "/a:zone/dal10", true},
      {"/:/x", vars, "/:/x", true},
      {":zone/x", vars, ":zone/x", true},
  };
  // Path and completeness are checked separately, each failure tagged with its template.
  for (const Case& c : cases) {
    ResolvedPath got = ResolvePath(c.tmpl, c.vars);
    EXPECT_EQ(got.path, c.want) << c.tmpl;
    EXPECT_EQ(got.complete, c.complete) << c.tmpl;
  }
}

}  // namespace
}  // namespace record_model
