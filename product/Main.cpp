// The program's entry: JUCE's application loop around the framework's stand-alone shell.
#include "framework/core/standalone/PluginStandaloneApplication.h"

START_JUCE_APPLICATION(kp::PluginStandaloneApplication)
