/*
 * Locates, lists, names and writes the user's patch files. The extension ties the functions
 * together: listing finds only names that end in it, and a suggested name has it appended. Saving
 * writes to exactly the path it is given, neither adding the extension nor creating the folder.
 */
#include "ui/PatchFiles.h"

#include "engine/sound/PatchWriter.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace LroUi
{
namespace
{
const juce::String patchExtension { ".lirondo4" };
}

juce::File patchFolder (bool create)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                            .getChildFile ("Tovena")
                            .getChildFile ("Lirondo4 Patches");

    if (create)
        folder.createDirectory();

    return folder;
}

bool isRegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    // stat follows links, so a link counts as whatever it points to, and a dangling one fails the
    // call.
    struct stat info {};
    const auto path = file.getFullPathName();
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}

juce::Array<juce::File> listPatchFiles (const juce::File& folder)
{
    juce::Array<juce::File> files;

    if (! folder.isDirectory())
        return files;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + patchExtension))
        if (isRegularFile (file))
            files.add (file);

    files.sort();
    return files;
}

juce::File suggestedPatchFile (const juce::File& folder, const juce::String& soundName)
{
    // A sound called "Bass/1" becomes "Bass1.lirondo4".
    auto name = juce::File::createLegalFileName (soundName);

    if (name.isEmpty())
        name = "Untitled";

    // Joined as text: getChildFile would take a name starting with "~" for a path in the home folder.
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name + patchExtension);
}

juce::Result savePatchFile (const Lro::PatchSnapshot& sound, const juce::File& file)
{
    if (file.isDirectory())
        return juce::Result::fail ("A folder of that name is in the way");

    // A copy, so the caller's sound keeps its own name: saving to "Deep Bell.lirondo4" stores
    // "Deep Bell" in the file only.
    auto named = sound;
    named.name = file.getFileNameWithoutExtension();
    const auto text = Lro::patchFileText (named);

    // Sits beside the target, so replacing it needs no copy across drives. Its destructor deletes
    // what is left on each early return.
    juce::TemporaryFile temporary (file);
    {
        // The inner block closes the stream before the replacement below, since Windows will not
        // move a file that is still open.
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return out.getStatus();

        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.flush(); // also syncs the file to the disk, where a full disk shows

        if (out.getStatus().failed())
            return out.getStatus();
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("The finished file could not take the place of \"" + file.getFileName() + "\"");

    return juce::Result::ok();
}
} // namespace LroUi
