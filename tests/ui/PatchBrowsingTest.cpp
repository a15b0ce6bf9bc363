/*
 * Drives the editor's patch list and its load dialog against real files on disk. A test writes
 * files into the patch folder, has the editor scan them into patchFiles and soundBox, then picks
 * an item by id or answers the recorded dialog request; the outcome is read back from the
 * processor, the undo history and the recorded messages. Item ids carry the choice: a factory
 * program has its index plus 1, a patch file 1000 plus its index in patchFiles. The scan has to
 * come before a file is chosen, because such an id means nothing without an entry in patchFiles.
 */
#include "PatchTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using PatchTest::Documents;
using PatchTest::PatchEditorTest;

// Adds nothing to the fixture; a suite name of its own lets the INSTANTIATE line at the end apply
// to these tests alone.
class PatchListTest : public PatchEditorTest {};

TEST_P (PatchListTest, TheFolderIsInTheDocumentsFolderAndOnlyTheDialogsCreateIt)
{
    EXPECT_EQ (LroUi::patchFolder (false), folder);

    // Scanning while the folder is absent must not create it; the list is then the programs alone,
    // without a heading.
    editor->refreshPatchList (true);
    EXPECT_EQ (listItems(), factoryItems());
    EXPECT_FALSE (folder.exists());

    editor->loadPatch();
    EXPECT_TRUE (folder.isDirectory());
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Load a Lirondo4 patch");
    EXPECT_EQ (requests[0].startingFile, folder);
    EXPECT_EQ (requests[0].pattern, "*.lirondo4");
    // JUCE's browser flags add up: 5 is openMode (1) plus canSelectFiles (4).
    EXPECT_EQ (requests[0].flags, 5);
    // An empty file stands for a cancelled dialog.
    answerDialog ({});

    // Removed again so that the save dialog has to create the folder by itself.
    ASSERT_TRUE (folder.deleteRecursively());
    editor->savePatch();
    EXPECT_TRUE (folder.isDirectory());
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[1].title, "Save a Lirondo4 patch");
    EXPECT_EQ (requests[1].startingFile, folder.getChildFile (processor->getPatchName() + ".lirondo4"));
    EXPECT_EQ (requests[1].pattern, "*.lirondo4");
    // 134 is saveMode (2) plus canSelectFiles (4) plus warnAboutOverwriting (128), so the dialog
    // itself asks before an existing file is chosen.
    EXPECT_EQ (requests[1].flags, 134);
    answerDialog ({});
    EXPECT_TRUE (messages.empty());
}

TEST_P (PatchListTest, ListsPatchFilesInByteOrderAfterTheProgramsAndSkipsEverythingElse)
{
    // Written out of order, so that a sorted list cannot come from the order of creation.
    for (const auto* name : { "b", "A", "a" })
        writePatch (juce::String (name) + ".lirondo4", distinctSound());
    // A leading dot does not keep a patch off the list, whereas notes.txt fails the pattern.
    writePatch (".hidden.lirondo4", distinctSound());
    writePatch ("notes.txt", distinctSound());
    writePatch ("Upper.LIRONDO4", distinctSound());
    // The scan stays in the top folder, so sub/c.lirondo4 is not found; a directory whose own name
    // ends in .lirondo4 is no patch either.
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory());
    ASSERT_TRUE (Lro::writePatchFile (distinctSound(), folder.getChildFile ("sub/c.lirondo4")));
    ASSERT_TRUE (folder.getChildFile ("folder.lirondo4").createDirectory());

    // Opening any of these would block or read a device: none may be listed.
    const auto pipe = folder.getChildFile ("pipe.lirondo4");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    // One link leads to the pipe, one to a device without an end and one nowhere. What counts is
    // the target: judging by the link's name alone would let all three in.
    ASSERT_EQ (::symlink (pipe.getFullPathName().toRawUTF8(), folder.getChildFile ("linked pipe.lirondo4").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("/dev/zero", folder.getChildFile ("zeros.lirondo4").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("nowhere", folder.getChildFile ("dangling.lirondo4").getFullPathName().toRawUTF8()), 0);
    // A link to a patch file is a patch file.
    ASSERT_EQ (::symlink ("b.lirondo4", folder.getChildFile ("link to b.lirondo4").getFullPathName().toRawUTF8()), 0);

    editor->soundBox.showPopup(); // as opening the list does
    editor->soundBox.hidePopup();

    // The pattern matches the extension in any case, as JUCE's file search does.
    const juce::StringArray expectedFiles { ".hidden.lirondo4", "A.lirondo4", "Upper.LIRONDO4", "a.lirondo4",
                                            "b.lirondo4", "link to b.lirondo4" };
    // Byte values decide: '.' is 46, 'A' 65, 'U' 85, 'a' 97, 'b' 98 and 'l' 108. Upper therefore
    // comes before a, where an order blind to case would put it last.
    juce::StringArray listed;
    for (const auto& file : editor->patchFiles)
        listed.add (file.getFileName());
    EXPECT_EQ (listed, expectedFiles);

    auto expected = factoryItems();
    // The heading has id 0, which JUCE keeps for "nothing selected", so it cannot be chosen. The
    // files count up from 1000 in the order of patchFiles.
    expected.push_back ({ "Your patches", 0, true });
    expected.push_back ({ ".hidden", 1000, false });
    expected.push_back ({ "A", 1001, false });
    expected.push_back ({ "Upper", 1002, false });
    expected.push_back ({ "a", 1003, false });
    expected.push_back ({ "b", 1004, false });
    expected.push_back ({ "link to b", 1005, false });
    EXPECT_EQ (listItems(), expected);

    // Without a rescan the list holds the programs alone again.
    editor->refreshPatchList (false);
    EXPECT_EQ (listItems(), factoryItems());
    // The files have to go together with their items, or an old id could still reach one.
    EXPECT_TRUE (editor->patchFiles.isEmpty());
}

TEST_P (PatchListTest, ChoosingAProgramAppliesItWithoutAnUndoEntry)
{
    processor->applySnapshot (distinctSound());
    // Two entries to begin with: an added entry would give 3, a cleared history 0.
    editor->undoHistory.resize (2);
    const int resets = processor->voiceResetCount.load();

    // Id 3 is program 2, as ids start at 1 to keep clear of 0. The synchronous notification runs
    // the editor's handler before the call returns, so the checks need no message loop.
    editor->soundBox.setSelectedId (3, juce::sendNotificationSync);

    EXPECT_EQ (processor->getCurrentProgram(), 2);
    EXPECT_TRUE (processor->isFactory());
    EXPECT_EQ (processor->getPatchName(), Lro::factoryPrograms()[2].name);
    EXPECT_EQ (processor->voiceResetCount.load(), resets + 1);
    EXPECT_EQ (editor->undoHistory.size(), 2u);
}

TEST_P (PatchListTest, ChoosingAListedPatchLoadsItUnderItsFileNameWithOneUndoEntry)
{
    auto sound = distinctSound ("Name inside");
    // The sound's master of 0.2, the 0.1 put into the file below and the processor's 1.5 all
    // differ, so the check after the load shows which one won.
    sound.values[Lro::Row::master] = 0.2f;
    const auto file = writePatch ("On disk.lirondo4", sound);
    // A master row written into the file by hand changes nothing either.
    auto text = file.loadFileAsString()
                    .replace ("<shape", "<param id=\"master\" value=\"0.1\"/>\r\n  <shape")
                    .replace ("name=\"On disk\"", "name=\"Name inside\"");
    // If the replacement had found nothing, the attribute would still equal the file name and the
    // test could not tell which of them names the sound.
    ASSERT_TRUE (text.contains ("Name inside"));
    ASSERT_TRUE (file.replaceWithText (text));

    processor->setCurrentProgram (1);
    setParam (Lro::Row::master, 1.5f);
    const auto before = processor->captureSnapshot();
    editor->undoHistory.resize (40); // loads are never limited
    editor->refreshPatchList (true);

    editor->soundBox.setSelectedId (1000, juce::sendNotificationSync);

    EXPECT_EQ (processor->getPatchName(), "On disk");
    EXPECT_FALSE (processor->isFactory());
    EXPECT_NEAR (param (Lro::Row::cutoff), 2345.0f, 0.01f);
    EXPECT_EQ (param (Lro::Row::master), 1.5f);
    EXPECT_EQ (processor->getTone(), -1);
    // One entry on top of the 40. It holds the sound from before the load, which is what undo has
    // to bring back.
    ASSERT_EQ (editor->undoHistory.size(), 41u);
    EXPECT_EQ (editor->undoHistory.back().name, before.name);
    EXPECT_EQ (editor->undoHistory.back().values[Lro::Row::cutoff], before.values[Lro::Row::cutoff]);
    // Emptied by the load, so that the next tick finds the box out of date and selects the loaded
    // file's item, as the timerCallback below shows.
    EXPECT_TRUE (editor->shownPatchName.isEmpty());
    EXPECT_TRUE (messages.empty());

    editor->timerCallback();
    EXPECT_EQ (editor->soundBox.getSelectedId(), 1000);
    EXPECT_TRUE (editor->undoButton.isEnabled());
}

TEST_P (PatchListTest, AnIdWithNoFileBehindItDoesNothing)
{
    // With one file the valid file id is 1000 alone: 1001 maps to index 1, just past the end, and
    // 500 lies between the programs and the files.
    writePatch ("only.lirondo4", distinctSound());
    editor->refreshPatchList (true);
    const auto before = processor->captureSnapshot();

    // Items the list never holds, chosen as a host's automation of the box could.
    editor->soundBox.addItem ("ghost", 1001);
    editor->soundBox.addItem ("between", 500);
    editor->soundBox.setSelectedId (1001, juce::sendNotificationSync);
    editor->soundBox.setSelectedId (500, juce::sendNotificationSync);

    EXPECT_EQ (processor->getPatchName(), before.name);
    EXPECT_TRUE (editor->undoHistory.empty());
    EXPECT_TRUE (messages.empty());
}

TEST_P (PatchListTest, AListedPatchThatCanNoLongerBeReadIsReportedAndChangesNothing)
{
    const auto file = writePatch ("gone.lirondo4", distinctSound());
    editor->refreshPatchList (true);
    // The list was made while the file was good, so id 1000 still leads to it. The new text is
    // well-formed XML, but its root element is Lirondo4 and not Lirondo4Patch.
    ASSERT_TRUE (file.replaceWithText ("<Lirondo4 tone=\"1\"/>"));
    processor->setCurrentProgram (4);
    // Not empty, so that the check below can see the failed load clear it. The next tick then
    // replaces the refused item in the box.
    editor->shownPatchName = "shown";

    editor->soundBox.setSelectedId (1000, juce::sendNotificationSync);

    EXPECT_EQ (processor->getPatchName(), Lro::factoryPrograms()[4].name);
    EXPECT_TRUE (processor->isFactory());
    EXPECT_TRUE (editor->undoHistory.empty());
    EXPECT_TRUE (editor->shownPatchName.isEmpty());
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_TRUE (messages[0].text.contains ("\"gone.lirondo4\" could not be read as a Lirondo4 patch")) << messages[0].text;

    // The list shows the sound that is still playing again.
    editor->timerCallback();
    // Program 4 has id 5.
    EXPECT_EQ (editor->soundBox.getSelectedId(), 5);
}

TEST_P (PatchListTest, TheLoadDialogNamesTheSoundByItsNameAttribute)
{
    // writePatch names the sound after its file, so the attribute is changed by hand to tell the
    // two names apart.
    const auto named = writePatch ("file name.lirondo4", distinctSound());
    auto text = named.loadFileAsString().replace ("name=\"file name\"", "name=\"Inner name\"");
    ASSERT_TRUE (named.replaceWithText (text));
    const auto unnamed = folder.getChildFile ("unnamed.lirondo4");
    // The root element and a tone are enough for a patch: the name becomes Untitled and the
    // cutoff, which is not given, its default, while the master stays at 1.25.
    ASSERT_TRUE (unnamed.replaceWithText ("<?xml version=\"1.0\"?><Lirondo4Patch tone=\"2\"/>"));
    setParam (Lro::Row::master, 1.25f);

    editor->loadPatch();
    answerDialog (named);
    EXPECT_EQ (processor->getPatchName(), "Inner name");
    EXPECT_NEAR (param (Lro::Row::cutoff), 2345.0f, 0.01f);
    EXPECT_EQ (processor->getTone(), -1);
    EXPECT_EQ (param (Lro::Row::master), 1.25f);
    EXPECT_EQ (editor->undoHistory.size(), 1u);

    editor->refreshPatchList (true);
    editor->timerCallback();
    // The files are called "file name" and "unnamed", so there is no item to select and the box
    // shows the sound's name as plain text.
    EXPECT_EQ (editor->soundBox.getSelectedId(), 0) << "no file is named after the sound";
    EXPECT_EQ (editor->soundBox.getText(), "Inner name");

    editor->loadPatch();
    answerDialog (unnamed);
    EXPECT_EQ (processor->getPatchName(), "Untitled");
    EXPECT_EQ (processor->getTone(), 2);
    EXPECT_NEAR (param (Lro::Row::cutoff), Lro::paramSpecs[Lro::Row::cutoff].def, 0.01f);
    EXPECT_EQ (param (Lro::Row::master), 1.25f);
    ASSERT_EQ (editor->undoHistory.size(), 2u);
    // The second entry holds the sound that the first load brought in, so undo steps back through
    // the loads one by one.
    EXPECT_EQ (editor->undoHistory.back().name, "Inner name");
    EXPECT_TRUE (messages.empty());
}

TEST_P (PatchListTest, TheLoadDialogRefusesWhatIsNotAPatchAndSaysSo)
{
    folder.createDirectory();
    juce::MemoryBlock state;
    // The state a host would store is no patch, neither in this binary form nor as the XML written
    // below.
    processor->getStateInformation (state);
    const auto stateFile = folder.getChildFile ("state.lirondo4");
    ASSERT_TRUE (stateFile.replaceWithData (state.getData(), state.getSize()));
    const auto stateXml = folder.getChildFile ("state xml.lirondo4");
    ASSERT_TRUE (stateXml.replaceWithText (processor->parameters.copyState().toXmlString()));
    const auto empty = folder.getChildFile ("empty.lirondo4");
    ASSERT_TRUE (empty.create());
    const auto text = folder.getChildFile ("text.lirondo4");
    ASSERT_TRUE (text.replaceWithText ("just some words"));
    const auto huge = folder.getChildFile ("huge.lirondo4");
    // The root element is right and the XML well formed, so the size is what is wrong: 200000
    // comments of 8 characters make 1.6 million bytes.
    ASSERT_TRUE (huge.replaceWithText ("<Lirondo4Patch name=\"big\">" + juce::String::repeatedString ("<!-- -->", 200000) + "</Lirondo4Patch>"));
    const auto pipe = folder.getChildFile ("pipe.lirondo4");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    processor->setCurrentProgram (6);
    const auto before = processor->captureSnapshot();
    // The whole state as text, so that a change to any parameter or property shows, not just to
    // the ones checked by name.
    const auto stateBefore = processor->parameters.copyState().toXmlString();

    // The pipe and /dev/zero would hold up the test for good if the loader read them to their end
    // before looking at what they are.
    const juce::File refused[] = { stateFile, stateXml, empty, text, huge, pipe, folder.getChildFile ("missing.lirondo4"),
                                   folder, juce::File ("/dev/zero") };
    for (const auto& file : refused)
    {
        SCOPED_TRACE (file.getFullPathName());
        // Emptied for each file, so that a count of one below means one message for this file.
        messages.clear();
        editor->loadPatch();
        answerDialog (file);

        EXPECT_EQ (processor->getPatchName(), before.name);
        EXPECT_TRUE (processor->isFactory());
        EXPECT_EQ (param (Lro::Row::cutoff), before.values[Lro::Row::cutoff]);
        EXPECT_TRUE (editor->undoHistory.empty());
        EXPECT_EQ (processor->parameters.copyState().toXmlString(), stateBefore);
        ASSERT_EQ (messages.size(), 1u);
        EXPECT_EQ (messages[0].title, "The patch was not loaded");
        EXPECT_TRUE (messages[0].text.contains ("could not be read as a Lirondo4 patch"));
    }

    // A cancelled dialog is no failure.
    messages.clear();
    editor->loadPatch();
    answerDialog ({});
    EXPECT_TRUE (messages.empty());
    EXPECT_TRUE (editor->undoHistory.empty());
}

// Runs the tests above once for each kind of Documents folder, because the patch folder's place
// follows from it.
INSTANTIATE_TEST_SUITE_P (Documents, PatchListTest, testing::Values (Documents::plain, Documents::fromUserDirs),
                          PatchTest::documentsName);
} // namespace
