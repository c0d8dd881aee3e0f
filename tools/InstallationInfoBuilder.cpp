// Writes installation-info.xml, the file by which the program recognises the installation
// it belongs to. The same version gives the same bytes.
//
// Usage: InstallationInfoBuilder <output file> <installed version>

#include <juce_core/juce_core.h>

#include <iostream>

int main(int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: InstallationInfoBuilder <output file> <installed version>\n";
        return 2;
    }

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    juce::XmlElement info("installation");
    info.setAttribute("installedVersion", juce::String(argv[2]));

    if (!output.getParentDirectory().createDirectory() || !info.writeTo(output))
    {
        std::cerr << "InstallationInfoBuilder: cannot write \"" << output.getFullPathName()
                  << "\"\n";
        return 1;
    }

    return 0;
}
