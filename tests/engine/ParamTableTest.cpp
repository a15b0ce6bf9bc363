#include "engine/ParamTable.h"
#include <gtest/gtest.h>
TEST (ParamTable, HasEightyRows) { EXPECT_STREQ (Lro::paramSpecs[79].id, "master"); }
