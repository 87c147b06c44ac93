/*
 * Plain values that describe the keyboard a text input wants; they carry no behaviour, and the
 * input that holds them reads and sets the fields one by one.
 */
#pragma once

namespace qx {

enum class KeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    NamePhonePad,
    EmailAddress,
    DecimalPad,
    Twitter,
    WebSearch,
};

enum class ReturnKeyType {
    Default,
    Go,
    Google,
    Join,
    Next,
    Route,
    Search,
    Send,
    Yahoo,
    Done,
    EmergencyCall,
};

enum class TextAutocapitalizationType { None, Words, Sentences, AllCharacters };
enum class TextAutocorrectionType { Default, No, Yes };
enum class TextSpellCheckingType { Default, No, Yes };

// The settings of the keyboard that a text input asks for.
struct TextInputTraits {
    KeyboardType keyboardType { KeyboardType::Default };
    ReturnKeyType returnKeyType { ReturnKeyType::Default };
    // Starts at Sentences, which is not the enum's zero value, so it must be spelled out.
    TextAutocapitalizationType autocapitalizationType { TextAutocapitalizationType::Sentences };
    TextAutocorrectionType autocorrectionType { TextAutocorrectionType::Default };
    TextSpellCheckingType spellCheckingType { TextSpellCheckingType::Default };
    // While this is true, TextView ignores the return key as long as its text is empty.
    bool enablesReturnKeyAutomatically { false };
    bool secureTextEntry { false };
};

} // namespace qx
