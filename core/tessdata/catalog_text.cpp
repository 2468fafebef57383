// The OCR language and spelling dictionary catalog the program ships with.
// Rows without URLs of their own take them from the configured model sources.
#include "core/tessdata/catalog.hpp"

namespace core::tessdata {

// The view points at a string literal, so it stays valid for the whole run and nothing is copied.
// The text is parsed at run time by both catalog() and dictionaries(), so a mistake in one row,
// even a language row, makes both of them fail. Codes should stay unique: merge_catalog remembers
// only the last row of a repeated code, so a remote row would replace that one and leave the
// earlier one standing.
std::string_view builtin_catalog_text() {
    // The raw string ends only at its own "toml" delimiter, so quotes and brackets in names need
    // no escaping. In TOML a [[languages.urls]] or [dictionaries.source] table belongs to the
    // nearest row above it, so it must stay directly under its row when rows are moved or
    // inserted. Digests given here are the ones merge_dictionaries holds on to, so they must be
    // changed together with the files they describe; a cached catalog can't update them. Rows
    // without "apostrophes" read as plain.
    return R"toml([[languages]]
code = "afr"
name = "Afrikaans"
script = "Latin"

[[languages]]
code = "amh"
name = "Amharic"
script = "Ethiopic"

[[languages]]
code = "ara"
name = "Arabic"
script = "Arabic"

[[languages]]
code = "asm"
name = "Assamese"
script = "Bengali"

[[languages]]
code = "aze"
name = "Azerbaijani"
script = "Latin"

[[languages]]
code = "aze_cyrl"
name = "Azerbaijani (Cyrillic)"
script = "Cyrillic"

[[languages]]
code = "bel"
name = "Belarusian"
script = "Cyrillic"

[[languages]]
code = "ben"
name = "Bengali"
script = "Bengali"

[[languages]]
code = "bod"
name = "Tibetan"
script = "Tibetan"

[[languages]]
code = "bos"
name = "Bosnian"
script = "Latin"

[[languages]]
code = "bre"
name = "Breton"
script = "Latin"

[[languages]]
code = "bul"
name = "Bulgarian"
script = "Cyrillic"

[[languages]]
code = "cat"
name = "Catalan"
script = "Latin"

[[languages]]
code = "ceb"
name = "Cebuano"
script = "Latin"

[[languages]]
code = "ces"
name = "Czech"
script = "Latin"

[[languages]]
code = "chi_sim"
name = "Chinese (Simplified)"
script = "Han"

[[languages]]
code = "chi_sim_vert"
name = "Chinese (Simplified, vertical)"
script = "Han"

[[languages]]
code = "chi_tra"
name = "Chinese (Traditional)"
script = "Han"

[[languages]]
code = "chi_tra_vert"
name = "Chinese (Traditional, vertical)"
script = "Han"

[[languages]]
code = "chr"
name = "Cherokee"
script = "Cherokee"

[[languages]]
code = "cos"
name = "Corsican"
script = "Latin"

[[languages]]
code = "cym"
name = "Welsh"
script = "Latin"

[[languages]]
code = "dan"
name = "Danish"
script = "Latin"

[[languages]]
code = "deu"
name = "German"
script = "Latin"

[[languages]]
code = "deu_latf"
name = "German (Fraktur)"
script = "Latin"

[[languages]]
code = "div"
name = "Dhivehi"
script = "Thaana"

[[languages]]
code = "dzo"
name = "Dzongkha"
script = "Tibetan"

[[languages]]
code = "ell"
name = "Greek"
script = "Greek"

[[languages]]
code = "eng"
name = "English"
script = "Latin"

[[languages]]
code = "enm"
name = "English (Middle)"
script = "Latin"

[[languages]]
code = "epo"
name = "Esperanto"
script = "Latin"

[[languages]]
code = "equ"
name = "Math / equations"
script = "Symbols"

[[languages]]
code = "est"
name = "Estonian"
script = "Latin"

[[languages]]
code = "eus"
name = "Basque"
script = "Latin"

[[languages]]
code = "fao"
name = "Faroese"
script = "Latin"

[[languages]]
code = "fas"
name = "Persian"
script = "Arabic"

[[languages]]
code = "fil"
name = "Filipino"
script = "Latin"

[[languages]]
code = "fin"
name = "Finnish"
script = "Latin"

[[languages]]
code = "fra"
name = "French"
script = "Latin"

[[languages]]
code = "frm"
name = "French (Middle)"
script = "Latin"

[[languages]]
code = "fry"
name = "Western Frisian"
script = "Latin"

[[languages]]
code = "gla"
name = "Scottish Gaelic"
script = "Latin"

[[languages]]
code = "gle"
name = "Irish"
script = "Latin"

[[languages]]
code = "glg"
name = "Galician"
script = "Latin"

[[languages]]
code = "grc"
name = "Greek (Ancient)"
script = "Greek"

[[languages]]
code = "guj"
name = "Gujarati"
script = "Gujarati"

[[languages]]
code = "hat"
name = "Haitian Creole"
script = "Latin"

[[languages]]
code = "heb"
name = "Hebrew"
script = "Hebrew"

[[languages]]
code = "hin"
name = "Hindi"
script = "Devanagari"

[[languages]]
code = "hrv"
name = "Croatian"
script = "Latin"

[[languages]]
code = "hun"
name = "Hungarian"
script = "Latin"

[[languages]]
code = "hye"
name = "Armenian"
script = "Armenian"

[[languages]]
code = "iku"
name = "Inuktitut"
script = "Canadian Aboriginal"

[[languages]]
code = "ind"
name = "Indonesian"
script = "Latin"

[[languages]]
code = "isl"
name = "Icelandic"
script = "Latin"

[[languages]]
code = "ita"
name = "Italian"
script = "Latin"

[[languages]]
code = "ita_old"
name = "Italian (Old)"
script = "Latin"

[[languages]]
code = "jav"
name = "Javanese"
script = "Latin"

[[languages]]
code = "jpn"
name = "Japanese"
script = "Japanese"

[[languages]]
code = "jpn_vert"
name = "Japanese (vertical)"
script = "Japanese"

[[languages]]
code = "kan"
name = "Kannada"
script = "Kannada"

[[languages]]
code = "kat"
name = "Georgian"
script = "Georgian"

[[languages]]
code = "kat_old"
name = "Georgian (Old)"
script = "Georgian"

[[languages]]
code = "kaz"
name = "Kazakh"
script = "Cyrillic"

[[languages]]
code = "khm"
name = "Khmer"
script = "Khmer"

[[languages]]
code = "kir"
name = "Kyrgyz"
script = "Cyrillic"

[[languages]]
code = "kmr"
name = "Kurdish (Kurmanji)"
script = "Latin"

[[languages]]
code = "kor"
name = "Korean"
script = "Hangul"

[[languages]]
code = "kor_vert"
name = "Korean (vertical)"
script = "Hangul"

[[languages]]
code = "lao"
name = "Lao"
script = "Lao"

[[languages]]
code = "lat"
name = "Latin"
script = "Latin"

[[languages]]
code = "lav"
name = "Latvian"
script = "Latin"

[[languages]]
code = "lit"
name = "Lithuanian"
script = "Latin"

[[languages]]
code = "ltz"
name = "Luxembourgish"
script = "Latin"

[[languages]]
code = "mal"
name = "Malayalam"
script = "Malayalam"

[[languages]]
code = "mar"
name = "Marathi"
script = "Devanagari"

[[languages]]
code = "mkd"
name = "Macedonian"
script = "Cyrillic"

[[languages]]
code = "mlt"
name = "Maltese"
script = "Latin"

[[languages]]
code = "mon"
name = "Mongolian"
script = "Cyrillic"

[[languages]]
code = "mri"
name = "Maori"
script = "Latin"

[[languages]]
code = "msa"
name = "Malay"
script = "Latin"

[[languages]]
code = "mya"
name = "Burmese"
script = "Myanmar"

[[languages]]
code = "nep"
name = "Nepali"
script = "Devanagari"

[[languages]]
code = "nld"
name = "Dutch"
script = "Latin"

[[languages]]
code = "nor"
name = "Norwegian"
script = "Latin"

[[languages]]
code = "oci"
name = "Occitan"
script = "Latin"

[[languages]]
code = "ori"
name = "Odia"
script = "Oriya"

[[languages]]
code = "osd"
name = "Orientation and script detection"
script = "Any"

[[languages]]
code = "pan"
name = "Punjabi"
script = "Gurmukhi"

[[languages]]
code = "pol"
name = "Polish"
script = "Latin"

[[languages]]
code = "por"
name = "Portuguese"
script = "Latin"

[[languages]]
code = "pus"
name = "Pashto"
script = "Arabic"

[[languages]]
code = "que"
name = "Quechua"
script = "Latin"

[[languages]]
code = "ron"
name = "Romanian"
script = "Latin"

[[languages]]
code = "rus"
name = "Russian"
script = "Cyrillic"

[[languages]]
code = "san"
name = "Sanskrit"
script = "Devanagari"

[[languages]]
code = "sin"
name = "Sinhala"
script = "Sinhala"

[[languages]]
code = "slk"
name = "Slovak"
script = "Latin"

[[languages]]
code = "slv"
name = "Slovenian"
script = "Latin"

[[languages]]
code = "snd"
name = "Sindhi"
script = "Arabic"

[[languages]]
code = "spa"
name = "Spanish"
script = "Latin"

[[languages]]
code = "spa_old"
name = "Spanish (Old)"
script = "Latin"

[[languages]]
code = "sqi"
name = "Albanian"
script = "Latin"

[[languages]]
code = "srp"
name = "Serbian"
script = "Cyrillic"

[[languages]]
code = "srp_latn"
name = "Serbian (Latin)"
script = "Latin"

[[languages]]
code = "sun"
name = "Sundanese"
script = "Latin"

[[languages]]
code = "swa"
name = "Swahili"
script = "Latin"

[[languages]]
code = "swe"
name = "Swedish"
script = "Latin"

[[languages]]
code = "syr"
name = "Syriac"
script = "Syriac"

[[languages]]
code = "tam"
name = "Tamil"
script = "Tamil"

[[languages]]
code = "tat"
name = "Tatar"
script = "Cyrillic"

[[languages]]
code = "tel"
name = "Telugu"
script = "Telugu"

[[languages]]
code = "tgk"
name = "Tajik"
script = "Cyrillic"

[[languages]]
code = "tha"
name = "Thai"
script = "Thai"

[[languages]]
code = "tir"
name = "Tigrinya"
script = "Ethiopic"

[[languages]]
code = "ton"
name = "Tongan"
script = "Latin"

[[languages]]
code = "tur"
name = "Turkish"
script = "Latin"

[[languages]]
code = "uig"
name = "Uyghur"
script = "Arabic"

[[languages]]
code = "ukr"
name = "Ukrainian"
script = "Cyrillic"

[[languages]]
code = "urd"
name = "Urdu"
script = "Arabic"

[[languages]]
code = "uzb"
name = "Uzbek"
script = "Latin"

[[languages]]
code = "uzb_cyrl"
name = "Uzbek (Cyrillic)"
script = "Cyrillic"

[[languages]]
code = "vie"
name = "Vietnamese"
script = "Latin"

[[languages]]
code = "yid"
name = "Yiddish"
script = "Hebrew"

[[languages]]
code = "yor"
name = "Yoruba"
script = "Latin"

[[languages]]
code = "kaa_cyrl"
name = "Karakalpak (Cyrillic)"
script = "Cyrillic"

[[languages.urls]]
variant = "best"
url = "https://huggingface.co/ravilo-rovidiz/tessdata-kaa-cyrl/resolve/main/best/kaa_cyrl.traineddata"

[[languages.urls]]
variant = "fast"
url = "https://huggingface.co/ravilo-rovidiz/tessdata-kaa-cyrl/resolve/main/fast/kaa_cyrl.traineddata"

[[languages]]
code = "kaa_Latn"
name = "Karakalpak (Latin)"
script = "Latin"

[[languages.urls]]
variant = "best"
url = "https://huggingface.co/ravilo-rovidiz/tessdata-kaa-latn/resolve/main/kaa_Latn.traineddata"

[[languages.urls]]
variant = "fast"
url = "https://huggingface.co/ravilo-rovidiz/tessdata-kaa-latn/resolve/main/kaa_Latn.traineddata"

[[languages]]
code = "script/Arabic"
name = "Arabic script"
script = "Arabic"

[[languages]]
code = "script/Armenian"
name = "Armenian script"
script = "Armenian"

[[languages]]
code = "script/Bengali"
name = "Bengali script"
script = "Bengali"

[[languages]]
code = "script/Canadian_Aboriginal"
name = "Canadian Aboriginal script"
script = "Canadian Aboriginal"

[[languages]]
code = "script/Cherokee"
name = "Cherokee script"
script = "Cherokee"

[[languages]]
code = "script/Cyrillic"
name = "Cyrillic script"
script = "Cyrillic"

[[languages]]
code = "script/Devanagari"
name = "Devanagari script"
script = "Devanagari"

[[languages]]
code = "script/Ethiopic"
name = "Ethiopic script"
script = "Ethiopic"

[[languages]]
code = "script/Fraktur"
name = "Fraktur script"
script = "Fraktur"

[[languages]]
code = "script/Georgian"
name = "Georgian script"
script = "Georgian"

[[languages]]
code = "script/Greek"
name = "Greek script"
script = "Greek"

[[languages]]
code = "script/Gujarati"
name = "Gujarati script"
script = "Gujarati"

[[languages]]
code = "script/Gurmukhi"
name = "Gurmukhi script"
script = "Gurmukhi"

[[languages]]
code = "script/HanS"
name = "Han (Simplified) script"
script = "Han"

[[languages]]
code = "script/HanS_vert"
name = "Han (Simplified, vertical) script"
script = "Han"

[[languages]]
code = "script/HanT"
name = "Han (Traditional) script"
script = "Han"

[[languages]]
code = "script/HanT_vert"
name = "Han (Traditional, vertical) script"
script = "Han"

[[languages]]
code = "script/Hangul"
name = "Hangul script"
script = "Hangul"

[[languages]]
code = "script/Hangul_vert"
name = "Hangul (vertical) script"
script = "Hangul"

[[languages]]
code = "script/Hebrew"
name = "Hebrew script"
script = "Hebrew"

[[languages]]
code = "script/Japanese"
name = "Japanese script"
script = "Japanese"

[[languages]]
code = "script/Japanese_vert"
name = "Japanese (vertical) script"
script = "Japanese"

[[languages]]
code = "script/Kannada"
name = "Kannada script"
script = "Kannada"

[[languages]]
code = "script/Khmer"
name = "Khmer script"
script = "Khmer"

[[languages]]
code = "script/Lao"
name = "Lao script"
script = "Lao"

[[languages]]
code = "script/Latin"
name = "Latin script"
script = "Latin"

[[languages]]
code = "script/Malayalam"
name = "Malayalam script"
script = "Malayalam"

[[languages]]
code = "script/Myanmar"
name = "Myanmar script"
script = "Myanmar"

[[languages]]
code = "script/Oriya"
name = "Oriya script"
script = "Oriya"

[[languages]]
code = "script/Sinhala"
name = "Sinhala script"
script = "Sinhala"

[[languages]]
code = "script/Syriac"
name = "Syriac script"
script = "Syriac"

[[languages]]
code = "script/Tamil"
name = "Tamil script"
script = "Tamil"

[[languages]]
code = "script/Telugu"
name = "Telugu script"
script = "Telugu"

[[languages]]
code = "script/Thaana"
name = "Thaana script"
script = "Thaana"

[[languages]]
code = "script/Thai"
name = "Thai script"
script = "Thai"

[[languages]]
code = "script/Tibetan"
name = "Tibetan script"
script = "Tibetan"

[[languages]]
code = "script/Vietnamese"
name = "Vietnamese script"
script = "Vietnamese"

[[dictionaries]]
code = "en"
name = "English (US)"

[dictionaries.source]
aff_url = "https://raw.githubusercontent.com/LibreOffice/dictionaries/32b006a2c22a4ac7e8ed3f03346f7b3d85a970a4/en/en_US.aff"
dic_url = "https://raw.githubusercontent.com/LibreOffice/dictionaries/32b006a2c22a4ac7e8ed3f03346f7b3d85a970a4/en/en_US.dic"
aff_sha256 = "e746c882dd6f303c2c46e7452804b9201115a6942cfeb15f18f8edf774d2e24e"
dic_sha256 = "f0b1a234bd178bdd01875b2a392a9647f888b8fe879f79c52aae62c2759b3647"
size = 554967
license = "SCOWL, BSD"
license_url = "https://github.com/LibreOffice/dictionaries/blob/32b006a2c22a4ac7e8ed3f03346f7b3d85a970a4/en/README_en_US.txt"
author = "The SCOWL word list authors and the en_US dictionary maintainers"

[[dictionaries]]
code = "ru"
name = "Русский"

[dictionaries.source]
aff_url = "https://raw.githubusercontent.com/LibreOffice/dictionaries/32b006a2c22a4ac7e8ed3f03346f7b3d85a970a4/ru_RU/ru_RU.aff"
dic_url = "https://raw.githubusercontent.com/LibreOffice/dictionaries/32b006a2c22a4ac7e8ed3f03346f7b3d85a970a4/ru_RU/ru_RU.dic"
aff_sha256 = "38ce7d4af78e211e9bafe4bf7e3d6a2c420591136cb738ec6648f8fdf6524cd7"
dic_sha256 = "f6047416a0204adbecf3a451b874ec8a97ee37e2cbc714466ef04d8dbcc0d6fc"
size = 3544427
license = "BSD"
license_url = "https://github.com/LibreOffice/dictionaries/blob/32b006a2c22a4ac7e8ed3f03346f7b3d85a970a4/ru_RU/README_ru_RU.txt"
author = "The authors of the ru_RU dictionary"

[[dictionaries]]
code = "uz"
name = "Oʻzbekcha"
apostrophes = "uzbek"

[dictionaries.source]
aff_url = "https://raw.githubusercontent.com/uzbek-net/uz-hunspell/8a1c3b2786da50568913c1481b50b643bfa96ec8/uz_UZ.aff"
dic_url = "https://raw.githubusercontent.com/uzbek-net/uz-hunspell/8a1c3b2786da50568913c1481b50b643bfa96ec8/uz_UZ.dic"
aff_sha256 = "511e80a3876772f8ed1764810b14ffed51bba552e8d541064279801520a04872"
dic_sha256 = "6ff0ae0c80286b93e826e4c7586378bca53316e84daba9caffa39507d6d1bc0b"
size = 2287135
license = "GPL-3.0"
license_url = "https://github.com/uzbek-net/uz-hunspell/tree/8a1c3b2786da50568913c1481b50b643bfa96ec8"
author = "The uz-hunspell authors"

[[dictionaries]]
code = "uz_Cyrl"
name = "Ўзбекча"

[dictionaries.source]
aff_url = "https://raw.githubusercontent.com/uzbek-net/uz-hunspell/8a1c3b2786da50568913c1481b50b643bfa96ec8/uz_UZ_Cyrl.aff"
dic_url = "https://raw.githubusercontent.com/uzbek-net/uz-hunspell/8a1c3b2786da50568913c1481b50b643bfa96ec8/uz_UZ_Cyrl.dic"
aff_sha256 = "2c96735b96c84a284d9ed9f5b1985b75fc2e9a1d6742104349e017e02c75f597"
dic_sha256 = "516f086f9d2deb28890e13c733192cabeb39b694c18c1b484383d4a1dfbd11d0"
size = 3586932
license = "GPL-3.0"
license_url = "https://github.com/uzbek-net/uz-hunspell/tree/8a1c3b2786da50568913c1481b50b643bfa96ec8"
author = "The uz-hunspell authors"

[[dictionaries]]
code = "kaa"
name = "Qaraqalpaqsha"
)toml";
}

} // namespace core::tessdata
