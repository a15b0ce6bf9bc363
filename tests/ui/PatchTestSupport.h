/*
 * Points HOME at a fresh temporary folder before the processor and editor are built, so that
 * lookups of the home and documents folders land inside it. SetUp then replaces the editor's three
 * dialog hooks, which fill the lists that tests inspect. A file dialog stays open as pendingAnswer
 * until answerDialog closes it, while a question is answered on the spot. TearDown destroys the
 * editor, the processor and the folder, in that order, and then restores HOME.
 */
#pragma once

// An editor in a private home folder, with its dialogs answered by the test: the file dialog records
// what it was asked and waits for the test's answer, message boxes are collected, and questions are
// answered with a preset reply.

#include "engine/sound/PatchWriter.h"
#include "processor/Lirondo4Processor.h"
#include "ui/Lirondo4Editor.h"
#include "ui/PatchFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace juce
{
// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads have to sit in the
// namespace of the types they print.
inline void PrintTo (const StringArray& strings, std::ostream* os) { *os << strings.joinIntoString (" | "); }
inline void PrintTo (const File& file, std::ostream* os) { *os << file.getFullPathName(); }
}

namespace PatchTest
{
// Where the documents folder is: ~/Documents, or a folder that ~/.config/user-dirs.dirs names.
enum class Documents { plain, fromUserDirs };

inline void PrintTo (Documents d, std::ostream* os) { *os << (d == Documents::plain ? "plain" : "fromUserDirs"); }

// GoogleTest accepts only letters, digits and underscores in these names, and each parameter needs
// a different one.
inline std::string documentsName (const testing::TestParamInfo<Documents>& info)
{
    return info.param == Documents::plain ? "HomeDocuments" : "UserDirsDocuments";
}

struct Message
{
    juce::String title, text;
};

struct Question
{
    juce::String title, text, confirmButton;
};

// Tests on this fixture are written with TEST_P and run once for each Documents value they are
// instantiated with.
class PatchEditorTest : public testing::TestWithParam<Documents>
{
protected:
    void SetUp() override
    {
        // This local hides the member `home` inside the if. An unset HOME leaves savedHome empty,
        // which TearDown takes as the sign to unset it again.
        if (const char* home = std::getenv ("HOME"))
            savedHome = home;

        // Tests run in parallel processes: each makes its own folder atomically.
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lirondo4-home-XXXXXX")
                           .getFullPathName().toStdString();
        // mkdtemp overwrites the six X characters in place, so from here on pattern holds the real
        // path.
        ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
        home = juce::File (pattern);
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        documents = home.getChildFile ("Documents");
        if (GetParam() == Documents::fromUserDirs)
        {
            // A folder of another name, as a desktop in another language would have it.
            documents = home.getChildFile ("Unterlagen");
            // The folder has to exist: JUCE on Linux ignores an entry that names a missing folder
            // and falls back to ~/Documents.
            ASSERT_TRUE (documents.createDirectory());
            ASSERT_TRUE (home.getChildFile (".config").createDirectory());
            // The desktop entry comes first, so the lookup has to match the key and not just take
            // the first line.
            ASSERT_TRUE (home.getChildFile (".config/user-dirs.dirs")
                             .replaceWithText ("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Unterlagen\"\n"));
        }
        // Only a path so far; writePatch creates the folder when a test needs it.
        folder = documents.getChildFile ("Tovena").getChildFile ("Lirondo4 Patches");

        processor = std::make_unique<Lirondo4Processor>();
        editor.reset (dynamic_cast<Lirondo4Editor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);

        // A second dialog opened before the first is answered replaces the pending answer, but
        // both requests stay recorded.
        editor->dialogs.chooseFile = [this] (const LroUi::FileDialogRequest& request,
                                             std::function<void (const juce::File&)> answer)
        {
            requests.push_back (request);
            pendingAnswer = std::move (answer);
        };
        editor->dialogs.tell = [this] (const juce::String& title, const juce::String& text)
        { messages.push_back ({ title, text }); };
        // The answer runs before ask returns, so a test sets replyToQuestions before the action
        // that asks. Left alone, it declines.
        editor->dialogs.ask = [this] (const juce::String& title, const juce::String& text, const juce::String& confirm,
                                      std::function<void (bool)> answer)
        {
            questions.push_back ({ title, text, confirm });
            answer (replyToQuestions);
        };
    }

    void TearDown() override
    {
        // The editor refers to its processor, so it has to go first.
        editor.reset();
        processor.reset();
        // Read-only folders left by a test would keep their contents from being deleted.
        home.setReadOnly (false, true);
        home.deleteRecursively();
        if (savedHome.empty())
            ::unsetenv ("HOME");
        else
            ::setenv ("HOME", savedHome.c_str(), 1);
    }

    // Answers the dialog opened last, as the user closing it would.
    void answerDialog (const juce::File& file)
    {
        ASSERT_TRUE (pendingAnswer != nullptr) << "no dialog is open";
        // Taken out and cleared before the call, because the answer may itself open a dialog;
        // clearing afterwards would throw away that new pending answer.
        auto answer = std::move (pendingAnswer);
        pendingAnswer = nullptr;
        answer (file);
    }

    // Relies on savePatch opening its file dialog before it returns; otherwise answerDialog fails
    // with "no dialog is open".
    void saveAs (const juce::File& file)
    {
        editor->savePatch();
        answerDialog (file);
    }

    // Takes the value in the parameter's own units; the host call expects it scaled to 0 to 1.
    void setParam (int row, float value)
    {
        auto* param = processor->parameters.getParameter (Lro::paramSpecs[row].id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    float param (int row) const { return processor->paramValues[row]->load(); }

    // A patch file of the writer's own format.
    juce::File writePatch (const juce::String& fileName, const Lro::PatchSnapshot& sound)
    {
        folder.createDirectory();
        const auto file = folder.getChildFile (fileName);
        // EXPECT and not ASSERT, since ASSERT can only be used in functions that return void.
        EXPECT_TRUE (Lro::writePatchFile (sound, file));
        return file;
    }

    // A recognisable sound: factory program 5 with a few rows and bars changed.
    Lro::PatchSnapshot distinctSound (const juce::String& name = "Distinct")
    {
        auto sound = Lro::PatchSnapshot {};
        const auto& program = Lro::factoryPrograms()[5];
        std::copy (std::begin (program.values), std::end (program.values), std::begin (sound.values));
        sound.shape = program.shape;
        sound.values[Lro::Row::cutoff] = 2345.0f;
        sound.values[Lro::Row::tilt] = -1.5f;
        sound.values[Lro::Row::partials] = 11.0f;
        sound.shape.barsA[3] = 0.42f;
        sound.shape.barsB[7] = 0.66f;
        // The program's own tone is not taken over: this sound has tone -1 whatever program 5
        // holds.
        sound.tone = -1;
        sound.name = name;
        sound.character = "Bell";
        return sound;
    }

    struct Item
    {
        juce::String text;
        int id;
        bool heading;
        bool operator== (const Item& o) const { return text == o.text && id == o.id && heading == o.heading; }
        friend void PrintTo (const Item& item, std::ostream* os)
        {
            *os << (item.heading ? "heading " : "") << item.text << " (" << item.id << ")";
        }
    };

    // The sound list as its menu holds it, headings included.
    std::vector<Item> listItems() const
    {
        std::vector<Item> items;
        // The iterator stays on the top level and does not enter submenus. next() has to succeed
        // before getItem() is valid.
        for (juce::PopupMenu::MenuItemIterator it (*editor->soundBox.getRootMenu()); it.next();)
        {
            const auto& item = it.getItem();
            items.push_back ({ item.text, item.itemID, item.isSectionHeader });
        }
        return items;
    }

    // Ids start at 1 because a JUCE ComboBox uses 0 for "nothing selected": program 0 has id 1,
    // program 5 has id 6.
    std::vector<Item> factoryItems() const
    {
        std::vector<Item> items;
        for (size_t i = 0; i < Lro::factoryPrograms().size(); ++i)
            items.push_back ({ Lro::factoryPrograms()[i].name, (int) i + 1, false });
        return items;
    }

    std::string savedHome;
    juce::File home, documents, folder;
    std::unique_ptr<Lirondo4Processor> processor;
    std::unique_ptr<Lirondo4Editor> editor;
    std::vector<LroUi::FileDialogRequest> requests;
    std::function<void (const juce::File&)> pendingAnswer;
    std::vector<Message> messages;
    std::vector<Question> questions;
    bool replyToQuestions = false;
};
} // namespace PatchTest
