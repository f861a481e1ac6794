#pragma once

namespace morva {
class FontStart;
}

// The editor itself, in a library of its own that the MORVA_Editor program loads once it has
// started reading the font configuration (fonts, which it waits for before the first window).
extern "C" int MorvaEditorMain(int argc, char* argv[], morva::FontStart& fonts);

using MorvaEditorMainFunction = decltype(&MorvaEditorMain);
inline constexpr char kEditorMainSymbol[] = "MorvaEditorMain";
