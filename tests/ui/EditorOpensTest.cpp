/*
 * Checks that a processor not yet prepared for playing creates its own editor type, at the
 * unscaled size.
 */
#include "processor/Lirondo4Processor.h"
#include "ui/Lirondo4Editor.h"

#include <gtest/gtest.h>

TEST (Editor, OpensOnItsProcessorAtTheLogicalSize)
{
    Lirondo4Processor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (dynamic_cast<Lirondo4Editor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getWidth(), 1060);
    EXPECT_EQ (editor->getHeight(), 740);
}
