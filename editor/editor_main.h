#pragma once

namespace morva {
class FontStart;
}

// The editor itself, in a library of its own. The MORVA_Editor program loads it once it has
// started reading the font configuration, and hands that read over as fonts, which the editor
// waits for before it makes its first window.
extern "C" int MorvaEditorMain(int argc, char* argv[], morva::FontStart& fonts);

using MorvaEditorMainFunction = decltype(&MorvaEditorMain);
inline constexpr char kEditorMainSymbol[] = "MorvaEditorMain";
