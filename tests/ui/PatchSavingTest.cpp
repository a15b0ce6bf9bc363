/*
 * Saves sounds through the editor's save dialog and checks both the file on disk and what the
 * editor and processor hold afterwards. A save goes from the suggested name, through the dialog's
 * answer and perhaps a question about replacing, to the written file; on success the sound takes
 * the file's name and is selected in the list. A failed or cancelled save must leave all of that
 * alone, which is checked by comparing copies taken before and after. The read-only case also
 * drops the superuser's file powers for a while, because file modes do not bind the superuser.
 */
#include "PatchTestSupport.h"

#include "engine/sound/PatchReader.h"

#include <cmath>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
using PatchTest::Documents;
using PatchTest::PatchEditorTest;

// Adds a listing of the folder and a before-and-after comparison for saves that must have no
// effect.
class PatchSaveTest : public PatchEditorTest
{
protected:
    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;
        // Takes in directories and hidden files as well, so that a temporary file left behind by a
        // save shows up.
        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (file.getFileName());
        // The file system promises no order; sorting by case as well makes two listings
        // comparable.
        names.sort (false);
        return names;
    }

    // What a failed save must leave as it was.
    struct Unchanged
    {
        juce::String patchName;
        bool factory;
        // The parameter tree as XML, so that one comparison covers the values and properties such
        // as patchName and factory.
        juce::String state;
        juce::Array<juce::File> listed;
    };

    Unchanged unchanged() const
    {
        return { processor->getPatchName(), processor->isFactory(), processor->parameters.copyState().toXmlString(),
                 editor->patchFiles };
    }

    // Uses EXPECT and not ASSERT, so that a failure reports each thing that changed and not just
    // the first.
    void expectUnchanged (const Unchanged& before) const
    {
        EXPECT_EQ (processor->getPatchName(), before.patchName);
        EXPECT_EQ (processor->isFactory(), before.factory);
        EXPECT_EQ (processor->parameters.copyState().toXmlString(), before.state);
        EXPECT_EQ (editor->patchFiles, before.listed);
    }
};

TEST_P (PatchSaveTest, SuggestsALegalFileNameInsideThePatchFolder)
{
    struct Case
    {
        const char* soundName;
        const char* fileName;
    };
    const Case cases[] = {
        { "Bright: pad?", "Bright pad.lirondo4" }, { "~x", "~x.lirondo4" },   { "~", "~.lirondo4" },
        { "../../escape", "....escape.lirondo4" }, { "", "Untitled.lirondo4" }, { "???", "Untitled.lirondo4" },
        { "a/b\\c", "abc.lirondo4" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.soundName);
        processor->setPatchName (c.soundName);
        requests.clear();
        editor->savePatch();
        ASSERT_EQ (requests.size(), 1u);
        const auto suggested = requests[0].startingFile;
        EXPECT_EQ (suggested.getParentDirectory(), folder);
        EXPECT_EQ (suggested.getFileName(), c.fileName);
        answerDialog ({});
    }
}

TEST_P (PatchSaveTest, SavingAsMysoundTxtWritesMysoundAndMakesItTheListedSound)
{
    // Starts from a factory program, so that the save has to clear the factory mark.
    processor->setCurrentProgram (3);
    ASSERT_TRUE (processor->isFactory());
    setParam (Lro::Row::cutoff, 1234.0f);
    folder.createDirectory();

    // The typed extension is replaced and not kept: the result is mysound.lirondo4, not
    // mysound.txt.lirondo4.
    saveAs (folder.getChildFile ("mysound.txt"));

    EXPECT_TRUE (messages.empty());
    EXPECT_EQ (filesInFolder(), juce::StringArray ("mysound.lirondo4"));
    Lro::PatchSnapshot read;
    ASSERT_TRUE (Lro::readPatchFile (folder.getChildFile ("mysound.lirondo4"), read));
    EXPECT_EQ (read.name, "mysound");
    EXPECT_NEAR (read.values[Lro::Row::cutoff], 1234.0f, 0.01f);

    EXPECT_EQ (processor->getPatchName(), "mysound");
    EXPECT_FALSE (processor->isFactory());
    // The name and the mark have to reach the parameter tree too, since that is what copyState
    // passes on.
    EXPECT_EQ (processor->parameters.state.getProperty ("patchName").toString(), "mysound");
    EXPECT_FALSE ((bool) processor->parameters.state.getProperty ("factory"));

    ASSERT_EQ (editor->patchFiles.size(), 1);
    EXPECT_EQ (editor->patchFiles[0], folder.getChildFile ("mysound.lirondo4"));
    EXPECT_EQ (editor->soundBox.indexOfItemId (1000), 9);
    EXPECT_EQ (editor->soundBox.getItemText (9), "mysound");
    // 1000 plus index 0 is the new file, so the box already points at what was saved.
    EXPECT_EQ (editor->soundBox.getSelectedId(), 1000);
}

TEST_P (PatchSaveTest, TheSavedSoundIsTheOneAtTheMomentTheUserConfirms)
{
    // savePatch returns with the dialog still open, so the cutoff can change before the answer; a
    // snapshot taken on opening would miss the 987.
    editor->savePatch();
    setParam (Lro::Row::cutoff, 987.0f); // while the dialog is open
    answerDialog (folder.getChildFile ("later.lirondo4"));

    Lro::PatchSnapshot read;
    ASSERT_TRUE (Lro::readPatchFile (folder.getChildFile ("later.lirondo4"), read));
    EXPECT_NEAR (read.values[Lro::Row::cutoff], 987.0f, 0.01f);
}

// Write, list, load: the same sound comes back, up to four decimals in the shape.
TEST_P (PatchSaveTest, ASavedSoundComesBackFromTheList)
{
    const auto original = distinctSound ("Whatever");
    processor->applySnapshot (original);
    // Taken after applying, so that the comparison is with what the processor really held, in case
    // a parameter rounds a value to its own steps.
    const auto saved = processor->captureSnapshot();
    saveAs (folder.getChildFile ("Round trip"));

    // Another sound in between, so that the saved values have to come back from the file.
    processor->setCurrentProgram (0);
    editor->refreshPatchList (true);
    const int index = editor->patchFiles.indexOf (folder.getChildFile ("Round trip.lirondo4"));
    ASSERT_GE (index, 0);
    editor->soundBox.setSelectedId (1000 + index, juce::sendNotificationSync);

    const auto loaded = processor->captureSnapshot();
    EXPECT_EQ (loaded.name, "Round trip");
    EXPECT_EQ (loaded.tone, saved.tone);
    EXPECT_EQ (loaded.character, "Bell");
    // Stops before master, which a load leaves as it is.
    for (int row = 0; row < Lro::Row::master; ++row)
        EXPECT_EQ (loaded.values[row], saved.values[row]) << Lro::paramSpecs[row].id;

    const float* a = &saved.shape.barsA[0];
    const float* b = &loaded.shape.barsA[0];
    // Half a unit in the fourth decimal is the most that rounding can cost: 0.12346 becomes
    // 0.1235, which is off by 0.00004.
    for (int i = 0; i < 108; ++i)
        EXPECT_NEAR (b[i], a[i], 0.00005f) << "shape float " << i;
    EXPECT_FLOAT_EQ (loaded.shape.barsA[3], 0.42f);
}

TEST_P (PatchSaveTest, AnExtensionThatMakesTheNameOfAnotherFileAsksBeforeReplacingIt)
{
    folder.createDirectory();
    const auto existing = folder.getChildFile ("foo.lirondo4");
    ASSERT_TRUE (existing.replaceWithText ("old contents"));
    processor->setCurrentProgram (2);

    // The dialog is answered with foo, a name no file has, so it has nothing to ask about. The
    // extension then makes it foo.lirondo4, which exists, so the editor has to ask by itself.
    replyToQuestions = false;
    saveAs (folder.getChildFile ("foo"));
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].confirmButton, "Replace");
    EXPECT_TRUE (questions[0].text.contains ("\"foo.lirondo4\" already exists")) << questions[0].text;
    EXPECT_EQ (existing.loadFileAsString(), "old contents");
    EXPECT_TRUE (processor->isFactory());

    // foo.txt ends up as foo.lirondo4 too, so the question comes a second time, now answered with
    // yes.
    replyToQuestions = true;
    saveAs (folder.getChildFile ("foo.txt"));
    EXPECT_EQ (questions.size(), 2u);
    Lro::PatchSnapshot read;
    EXPECT_TRUE (Lro::readPatchFile (existing, read));
    EXPECT_EQ (processor->getPatchName(), "foo");
    EXPECT_FALSE (processor->isFactory());

    // The name the dialog itself asked about is not asked about again.
    saveAs (existing);
    EXPECT_EQ (questions.size(), 2u);
    EXPECT_TRUE (messages.empty());
    EXPECT_EQ (filesInFolder(), juce::StringArray ("foo.lirondo4"));
}

TEST_P (PatchSaveTest, AFailedSaveSaysWhyAndChangesNothing)
{
    folder.createDirectory();
    const auto kept = writePatch ("kept.lirondo4", distinctSound());
    const auto keptText = kept.loadFileAsString();
    // This directory has the name that the choice "in the way" gets once its extension is added.
    ASSERT_TRUE (folder.getChildFile ("in the way.lirondo4").createDirectory());
    processor->setCurrentProgram (1);
    editor->refreshPatchList (true);
    const auto before = unchanged();
    const auto filesBefore = filesInFolder();

    struct Case
    {
        juce::File file;
        const char* reason;
    };
    // 250 letters fit the usual Linux limit of 255 bytes for a name, but the 9 characters of
    // .lirondo4 make it 259. The second choice meets the directory made above, and the third lies
    // in a folder that does not exist and is not created for it.
    const Case cases[] = {
        { folder.getChildFile (juce::String::repeatedString ("n", 250)), "too long" },
        { folder.getChildFile ("in the way"), "folder of that name is in the way" },
        { home.getChildFile ("no such folder/x.lirondo4"), "No such file or directory" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        messages.clear();
        saveAs (c.file);
        ASSERT_EQ (messages.size(), 1u);
        EXPECT_EQ (messages[0].title, "The sound was not saved");
        EXPECT_TRUE (messages[0].text.contains (c.reason)) << messages[0].text;
        expectUnchanged (before);
        // No partly written or temporary file may stay behind either.
        EXPECT_EQ (filesInFolder(), filesBefore);
    }
    EXPECT_EQ (kept.loadFileAsString(), keptText);
}

// The superuser writes into read-only folders: for as long as it lives, this takes that power (and the
// one to search any folder) from the calling thread, where the kernel lets it.
class WithoutFilePermissionOverride
{
public:
    WithoutFilePermissionOverride()
    {
        // If the capabilities cannot be read, dropped stays false and the destructor puts nothing
        // back.
        if (::syscall (SYS_capget, &header, saved) != 0)
            return;

        // Version 3 spreads each set over two structs of 32 bits. The two capabilities are numbers
        // 1 and 2, so their bits, 2 and 4, lie in the first struct. They leave the effective set
        // alone and stay in the permitted one, which is what allows the destructor to take them
        // back.
        __user_cap_data_struct reduced[2] = { saved[0], saved[1] };
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped = ::syscall (SYS_capset, &header, reduced) == 0;
    }

    ~WithoutFilePermissionOverride()
    {
        if (dropped)
            ::syscall (SYS_capset, &header, saved);
    }

private:
    // The 0 is the thread id and means the calling thread.
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct saved[2] {};
    bool dropped = false;
};

// Tries it out instead of working it out from user and mode, and deletes the probe so that later
// listings do not show it.
bool canCreateFileIn (const juce::File& folder)
{
    const auto probe = folder.getChildFile ("probe");
    const bool created = probe.create().wasOk() && probe.existsAsFile();
    probe.deleteFile();
    return created;
}

TEST_P (PatchSaveTest, SavingIntoAReadOnlyFolderSaysSoAndKeepsTheFileThere)
{
    const auto kept = writePatch ("kept.lirondo4", distinctSound());
    const auto keptText = kept.loadFileAsString();
    processor->setCurrentProgram (1);
    editor->refreshPatchList (true);
    const auto before = unchanged();
    replyToQuestions = true; // replacing "kept" is what the user asked for

    {
        // 0555 still allows listing and reading but no new, renamed or deleted entries. The mode
        // of kept.lirondo4 is not touched, so its refusal below comes from the folder: a save that
        // wrote straight into the old file would not need the folder's permission.
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
        // Lives to the end of this block, so the powers are back before the checks after it.
        const WithoutFilePermissionOverride asAnOrdinaryUser;

        // Where the powers could not be dropped, the saves below would succeed and prove nothing.
        // The mode is put back first because GTEST_SKIP returns from the test.
        if (canCreateFileIn (folder))
        {
            ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
            GTEST_SKIP() << "this user may write into read-only folders";
        }

        for (const auto* name : { "new", "kept" })
        {
            SCOPED_TRACE (name);
            messages.clear();
            saveAs (folder.getChildFile (name));
            ASSERT_EQ (messages.size(), 1u);
            EXPECT_TRUE (messages[0].text.contains ("Permission denied")) << messages[0].text;
            expectUnchanged (before);
        }
    }

    // Writable again, because files cannot be removed from a folder without write permission.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
    EXPECT_EQ (kept.loadFileAsString(), keptText);
    EXPECT_EQ (filesInFolder(), juce::StringArray ("kept.lirondo4"));
}

TEST_P (PatchSaveTest, ACancelledSaveDialogDoesNothing)
{
    const auto before = unchanged();
    editor->savePatch();
    answerDialog ({});
    expectUnchanged (before);
    EXPECT_TRUE (messages.empty());
    // savePatch creates the folder before the dialog opens, but a cancelled dialog leaves it
    // empty.
    EXPECT_TRUE (filesInFolder().isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Documents, PatchSaveTest, testing::Values (Documents::plain, Documents::fromUserDirs),
                          PatchTest::documentsName);
} // namespace
