#include "EditorFixture.h"

#include <climits>

namespace
{
using LroUiTest::EditorTest;

// A state may hold any tone index; the menu shows the eight tones, "Custom (drawn)" for none, and
// nothing for an index it does not list, the largest int included.
TEST_F (EditorTest, ToneMenuShowsOnlyTonesItLists)
{
    const struct
    {
        int32_t tone;
        int id;
    } cases[] { { -1, 100 }, { INT_MIN, 100 }, { 0, 1 }, { 7, 8 }, { 8, 0 }, { 99, 0 }, { INT_MAX, 0 } };

    for (const auto& test : cases)
    {
        processor->setTone (test.tone);
        editor->syncPatchDisplay();
        EXPECT_EQ (editor->toneBox.getSelectedId(), test.id) << test.tone;
        if (test.id == 0)
        {
            EXPECT_TRUE (editor->toneBox.getText().isEmpty()) << test.tone;
        }
    }
}
} // namespace
