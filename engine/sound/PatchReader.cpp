#include "engine/sound/PatchReader.h"

#include "engine/text/NumberText.h"
#include "engine/text/SafeXml.h"
#include "engine/sound/ShapeDefaults.h"

#include <cmath>
#include <limits>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace Lro
{

namespace
{
int rowForId (const juce::String& id)
{
    for (int row = 0; row < numParams; ++row)
        if (id == paramSpecs[row].id)
            return row;

    return -1;
}

float readParamValue (const juce::XmlElement& param, int row)
{
    const auto& spec = paramSpecs[row];
    if (! param.hasAttribute ("value"))
        return spec.def;

    const double value = readLeadingDouble (param.getStringAttribute ("value"));

    if (! std::isfinite (value))
        return spec.def;

    // Clamping before narrowing gives what narrowing then clamping would, without a float overflow.
    return (float) juce::jlimit ((double) spec.min, (double) spec.max, value);
}

// The float-list rule of the plug-in state: each single space ends an item; slots past the items keep
// their values. A number that is not finite as a float keeps the slot's value too.
template <size_t size>
void readShapeList (const juce::String& text, float (&target)[size])
{
    juce::StringArray items;
    items.addTokens (text, " ", "");
    const int used = juce::jmin (items.size(), (int) size);

    for (int i = 0; i < used; ++i)
    {
        const double value = readLeadingDouble (items[i]);

        if (std::isfinite (value) && std::abs (value) <= (double) std::numeric_limits<float>::max())
            target[i] = (float) value;
    }
}

juce::String stringAttributeOr (const juce::XmlElement& element, const char* name, const char* missing)
{
    return element.hasAttribute (name) ? element.getStringAttribute (name) : juce::String (missing);
}

#if ! JUCE_WINDOWS
// The file's bytes, or false. The type is checked before opening and again on the open descriptor, and
// the open never waits, so a link to a pipe or a device is refused instead of hanging.
bool readBoundedFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    const auto path = file.getFullPathName();
    struct stat info {};

    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode)
        || info.st_size > maxPatchFileBytes)
        return false;

    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return false;

    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxPatchFileBytes;

    if (ok)
    {
        // One byte beyond the cap tells a file that grew after fstat from one that fits.
        bytes.setSize ((size_t) maxPatchFileBytes + 1);
        size_t filled = 0;

        while (filled < bytes.getSize())
        {
            const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + filled, bytes.getSize() - filled);

            if (got < 0)
            {
                ok = false;
                break;
            }

            if (got == 0)
                break;

            filled += (size_t) got;
        }

        ok = ok && filled <= (size_t) maxPatchFileBytes;
        bytes.setSize (filled);
    }

    ::close (fd);
    return ok;
}
#else
bool readBoundedFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    if (! file.existsAsFile() || file.getSize() > maxPatchFileBytes)
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    in.readIntoMemoryBlock (bytes, maxPatchFileBytes + 1);
    return (juce::int64) bytes.getSize() <= maxPatchFileBytes;
}
#endif
} // namespace

bool readPatchXml (const juce::XmlElement& root, PatchSnapshot& record)
{
    if (! root.getTagName().equalsIgnoreCase ("Lirondo4Patch"))
        return false;

    PatchSnapshot sound;

    for (int row = 0; row < numParams; ++row)
        sound.values[row] = paramSpecs[row].def;

    sound.shape = initShapeData();
    const float masterDefault = sound.values[Row::master];

    for (const auto* child : root.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("param"))
            continue;

        const int row = rowForId (child->getStringAttribute ("id"));

        if (row >= 0)
            sound.values[row] = readParamValue (*child, row);
    }

    // The output volume is the listener's: a patch never sets it.
    sound.values[Row::master] = masterDefault;

    for (const auto* child : root.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("shape"))
            continue;

        readShapeList (child->getStringAttribute ("barsA"), sound.shape.barsA);
        readShapeList (child->getStringAttribute ("barsB"), sound.shape.barsB);
        readShapeList (child->getStringAttribute ("curveOT"), sound.shape.curveOT);
        readShapeList (child->getStringAttribute ("curveF"), sound.shape.curveF);
        break;
    }

    sound.name = stringAttributeOr (root, "name", "Untitled");
    sound.tone = root.hasAttribute ("tone") ? readLeadingInt (root.getStringAttribute ("tone")) : -1;
    sound.character = stringAttributeOr (root, "character", "Any");

    record = sound;
    return true;
}

bool readPatchText (const juce::String& text, PatchSnapshot& record)
{
    const auto root = parseXmlSafely (text);
    return root != nullptr && readPatchXml (*root, record);
}

bool readPatchFile (const juce::File& file, PatchSnapshot& record)
{
    juce::MemoryBlock bytes;

    if (! readBoundedFile (file, bytes))
        return false;

    auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
    {
        data += 3;
        size -= 3;
    }

    return readPatchText (juce::String::fromUTF8 (data, (int) size), record);
}

} // namespace Lro
