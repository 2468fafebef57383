/*
 * Loads the offline model and runs text through it on the blocking pool. Loading sweeps idle
 * leftovers, locks a fresh private folder, deciphers the core into it and passes folder and lock
 * on to Modules, which copies of a Session share with the model. A translation takes the model
 * lock, loads both languages, cuts the texts into text and gap units, sends the text units of all
 * texts to the model as one flat list and puts the results back between the gaps in the same
 * order. Script conversion comes last, on the joined text.
 */
#include "core/offline/offline_engine.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include <fmt/format.h>

#include "core/disk/replace_file.hpp"
#include "core/offline/model_store.hpp"
#include "core/platform/platform.hpp"
#include "core/translate/language_catalog.hpp"
#include "core/translate/script.hpp"
#include "core/transliterate/transliterate.hpp"
#include "core/text/utf8.hpp"

namespace core::offline {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t unit_chars = 500;
constexpr std::string_view plain_prefix = "ravilo-offline-";
constexpr std::string_view in_use_name = ".in-use";

// Asked about the last character before white space, so "3.14" stays whole while "e.g. this" is
// split after "e.g.". A closing quote after the full stop hides it, and the sentence then runs on.
bool ends_sentence(char32_t c) {
    return c == '!' || c == '.' || c == ':' || c == ';' || c == '?' || c == U'\u06D4' || c == U'\u2026' ||
           c == U'\u3002' || c == U'\uFF01' || c == U'\uFF1F';
}

// Either one whole run of white space or one sentence. Joined in order, the pieces give back the
// input byte for byte.
struct Piece {
    bool space;
    std::string text;
};

// Gathers a sentence until white space that holds a line feed or follows an ending mark; other
// white space stays inside the sentence. "Hi there. Bye\nnow" becomes "Hi there.", " ", "Bye",
// "\n", "now".
std::vector<Piece> pieces_of(std::string_view text) {
    std::vector<Piece> pieces;
    std::string sentence;
    char32_t last = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t start = at;
        char32_t c = text::utf8::next(text, at);
        if (!text::utf8::is_white_space(c)) {
            sentence.append(text.substr(start, at - start));
            last = c;
            continue;
        }
        std::size_t end = at;
        bool line_feed = c == '\n';
        // Reads ahead with a separate position, so the first character that is not white space is
        // left for the outer loop.
        while (end < text.size()) {
            std::size_t probe = end;
            char32_t d = text::utf8::next(text, probe);
            if (!text::utf8::is_white_space(d))
                break;
            line_feed |= d == '\n';
            end = probe;
        }
        std::string run(text.substr(start, end - start));
        at = end;
        // The sentence can be empty here only at the very start of the text, because every run
        // ends just before a visible character.
        if (sentence.empty()) {
            pieces.push_back({true, std::move(run)});
        } else if (line_feed || ends_sentence(last)) {
            pieces.push_back({false, std::move(sentence)});
            pieces.push_back({true, std::move(run)});
            sentence.clear();
        } else {
            sentence += run;
        }
    }
    if (!sentence.empty())
        pieces.push_back({false, std::move(sentence)});
    return pieces;
}

std::string model_code(std::string_view code) { return std::string(catalog_to_model(code)); }

} // namespace

// Packs sentences greedily. White space without a line feed is held in `gap` until the next
// sentence shows whether it fits. With a limit of 10, "Hi. Yes. Maybe so." first joins 3+1+4=8
// characters into "Hi. Yes."; adding 1+9 would make 18, so the result is that text, the gap " "
// and "Maybe so.". A sentence is not cut, so one longer than the limit becomes a unit of its own.
std::vector<Unit> group_units(std::string_view text, std::size_t max_chars) {
    std::vector<Unit> units;
    std::string chunk;
    std::optional<std::string> gap;
    for (auto& piece : pieces_of(text)) {
        if (piece.space) {
            // A line break closes the chunk whatever its length, so sentences from two lines never
            // share a unit.
            if (piece.text.find('\n') != std::string::npos) {
                if (!chunk.empty())
                    units.push_back({Unit::Kind::Text, std::exchange(chunk, {})});
                units.push_back({Unit::Kind::Gap, std::move(piece.text)});
                gap.reset();
            } else {
                gap = std::move(piece.text);
            }
            continue;
        }
        // The chunk is empty at the start of the text or after a line break, so a gap held here is
        // the text's leading white space.
        if (chunk.empty()) {
            if (gap)
                units.push_back({Unit::Kind::Gap, std::move(*gap)});
            chunk = std::move(piece.text);
        } else if (text::utf8::length(chunk) + (gap ? text::utf8::length(*gap) : 0) + text::utf8::length(piece.text) > max_chars) {
            units.push_back({Unit::Kind::Text, std::exchange(chunk, {})});
            if (gap)
                units.push_back({Unit::Kind::Gap, std::move(*gap)});
            chunk = std::move(piece.text);
        } else {
            chunk += gap.value_or("") + piece.text;
        }
        gap.reset();
    }
    if (!chunk.empty())
        units.push_back({Unit::Kind::Text, std::move(chunk)});
    // White space after the last sentence is still held here: "Hi. " ends with the gap " ", and a
    // text of blanks alone yields one gap.
    if (gap)
        units.push_back({Unit::Kind::Gap, std::move(*gap)});
    return units;
}

Result<std::optional<fs::path>> materialize(const fs::path& folder, const fs::path& plain_folder,
                                            const std::optional<model_crypto::ModelKey>& key, const ModelFile& file) {
    Located found = locate(folder, file);
    if (found.form == Located::Form::Plain)
        return std::optional<fs::path>(found.path);
    // Not installed counts as success with an empty path, which lets callers report a model gap
    // instead of a file error.
    if (found.form == Located::Form::Missing)
        return std::optional<fs::path>();
    fs::path destination = plain_folder / file.path;
    std::error_code ec;
    // Reuse a copy only when it is whole: a copy cut short by a crash is written again.
    if (fs::exists(destination, ec) && fs::file_size(destination, ec) == file.size && !ec)
        return std::optional<fs::path>(destination);
    // Tested this late so that a plain file or a copy deciphered earlier can be used without a
    // key.
    if (!key)
        return fail(CoreError::config(fmt::format("{} is encrypted and no model key is available", file.path)));
    // The whole plain content is in memory before anything is written, so a failed check leaves
    // the destination untouched.
    auto plain = TRY(decrypt_verified(*key, found.path, file));
    TRY(disk::replace_file(destination, std::as_bytes(std::span(plain.data(), plain.size()))));
    return std::optional<fs::path>(destination);
}

// The body runs before the members are destroyed, so the lock file is closed before `plain` goes.
// The value -1 means no lock was handed over.
Modules::~Modules() {
    if (in_use >= 0)
        ::close(in_use);
}

// Uses the lock as a sign of life: if it can be taken, no engine holds the folder any more. The
// sweep is best effort; a listing error ends it quietly, and a folder that can't be removed waits
// for a later sweep.
void sweep_plain_folders() {
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec)
        return;
    for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->path().filename().string().starts_with(plain_prefix))
            continue;
        // A folder is in use from the moment it is made: its lock file only
        // appears under its final name already locked, so a folder without
        // one is another process's that is still being set up.
        int fd = ::open((it->path() / in_use_name).c_str(), O_RDONLY | O_CLOEXEC);
        std::error_code lock_error;
        bool idle = fd >= 0 && platform::try_lock_exclusive(fd, lock_error) == platform::LockOutcome::Taken;
        if (fd >= 0)
            ::close(fd);
        if (idle) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
}

int backend_code(std::string_view backend) { return backend == "cpu" ? 1 : backend == "metal" ? 2 : 0; }

Result<mt_sys::Model> load_model(const fs::path& core, int backend) {
    // This build's engine knows the automatic and the CPU backend; others run automatically.
    auto model = mt_sys::Model::load({core}, backend == 1 ? mt_sys::Backend::CpuOnly : mt_sys::Backend::Automatic);
    if (!model)
        return fail(CoreError::config(fmt::format("offline model load failed: {}", mt_sys::last_error())));
    return std::move(*model);
}

// Turns model codes into catalog codes and looks up their names, keeping the given order. A code
// without a catalog row serves as its own name, and if the catalog lists a code twice the first
// row counts.
Result<std::vector<translate::Language>> resolve_languages(const std::vector<std::string>& model_codes) {
    std::map<std::string_view, std::string_view> names;
    for (const auto& row : translate::language_catalog())
        names.emplace(row.code, row.name);
    std::vector<translate::Language> languages;
    for (const auto& code : model_codes) {
        std::string catalog(model_to_catalog(code));
        auto found = names.find(catalog);
        languages.push_back({catalog, found != names.end() ? std::string(found->second) : catalog});
    }
    return languages;
}

Result<void> Session::ensure_language(std::string_view code) const {
    if (model->has_language(code))
        return {};
    auto no_language = [&] { return fail(CoreError::config(fmt::format("the offline model has no language {}", code))); };
    // Without modules the engine has just the languages already inside its model.
    if (!modules)
        return no_language();
    std::lock_guard lock(modules->lock);
    // Checked again under the lock, since another thread may have added the module while this one
    // waited.
    if (modules->loaded.contains(std::string(code)) || model->has_language(code))
        return {};
    const ModelFile* file = modules->manifest.pack(code);
    if (!file)
        return no_language();
    auto path = TRY(materialize(modules->folder, modules->plain.path(), modules->key, *file));
    // A pack that the manifest lists but the disk lacks is reported as a model gap, which callers
    // can tell from the config error for an unlisted language.
    if (!path)
        return fail(CoreError::model({ModelGap::Language{std::string(code)}}));
    if (!model->add_files({*path}))
        return fail(CoreError::config(fmt::format("offline module {} failed: {}", code, mt_sys::last_error())));
    // Recorded after the model has accepted the file, so a failed load is tried again on the next
    // use.
    modules->loaded.insert(std::string(code));
    return {};
}

// Takes one result for each text unit and copies gaps as they are. `next` is shared by successive
// calls, so texts must be assembled in the order in which their units were batched.
std::string Session::assemble(const std::vector<Unit>& units, std::vector<std::string>::const_iterator& next,
                              std::vector<std::string>::const_iterator end, std::string_view target) const {
    std::string text;
    for (const auto& unit : units) {
        if (unit.kind == Unit::Kind::Gap)
            text += unit.text;
        else if (next != end)
            text += *next++;
    }
    if (result_case == "native")
        return text;
    auto language = translate::script_language_of_code(target);
    if (!language)
        return text;
    // The model writes Uzbek in Latin and Karakalpak in Cyrillic.
    bool uzbek = *language == translate::ScriptLanguage::Uzbek;
    std::string_view model_script = uzbek ? "latin" : "cyrillic";
    // Any setting other than "native" and "cyrill" means Latin here.
    std::string_view wanted = result_case == "cyrill" ? "cyrillic" : "latin";
    if (wanted == model_script)
        return text;
    // For Uzbek with "cyrill" this converts from "uz_latin" to "uz_cyrillic"; for Karakalpak with
    // "latin", from "kaa_cyrillic" to "kaa_latin". If the conversion gives no value, the model's
    // own text is returned.
    std::string prefix = uzbek ? "uz_" : "kaa_";
    return transliterate::transliterate(text, prefix + std::string(model_script), prefix + std::string(wanted)).value_or(text);
}

// Holds the model lock for the whole call, so Session copies take turns on the model.
Result<std::vector<std::string>> Session::translate_many(const std::vector<std::string>& texts, std::string_view source,
                                                         std::string_view target, const CancelToken* abandon) const {
    std::lock_guard lock(*model_lock);
    // Looked at after the wait for the lock, because the request may have been abandoned
    // meanwhile.
    if (abandon)
        TRY(abandon->check());
    TRY(ensure_language(source));
    TRY(ensure_language(target));
    // `grouped` remembers each text's layout while `batch_texts` is flat. "A.\nB." and "C." send
    // three units; the first text later takes two results and the second takes one.
    std::vector<std::vector<Unit>> grouped;
    std::vector<std::string> batch_texts;
    for (const auto& text : texts) {
        grouped.push_back(group_units(text, unit_chars));
        for (const auto& unit : grouped.back())
            if (unit.kind == Unit::Kind::Text)
                batch_texts.push_back(unit.text);
    }
    std::vector<std::string> results;
    // Texts of white space alone need no model run and come back from their gaps unchanged.
    if (!batch_texts.empty()) {
        auto translated = model->translate(batch_texts, source, target, beam, batch, abandon);
        // Cancellation keeps its own kind so that callers can tell it from a failed translation.
        if (!translated && translated.error().kind() == ErrorKind::Cancelled)
            return fail(std::move(translated).error());
        if (!translated)
            return fail(CoreError::config(fmt::format("offline translate failed: {}", mt_sys::last_error())));
        results = std::move(*translated);
    }
    std::vector<std::string> out;
    auto next = results.cbegin();
    for (const auto& units : grouped)
        out.push_back(assemble(units, next, results.cend(), target));
    return out;
}

Result<std::string> Session::translate(std::string text, std::string_view source, std::string_view target,
                                       const CancelToken* abandon) const {
    auto many = TRY(translate_many({std::move(text)}, source, target, abandon));
    return std::move(many.front());
}

// Looks up the languages before `codes` is moved away, and raises `beam` and `batch` to at least
// 1.
Result<std::shared_ptr<OfflineEngine>> OfflineEngine::from_parts(mt_sys::Model model, std::shared_ptr<Modules> modules,
                                                                 std::optional<std::string> name,
                                                                 std::vector<std::string> codes, std::int32_t beam,
                                                                 std::int32_t batch, std::string result_case) {
    std::shared_ptr<OfflineEngine> engine(new OfflineEngine());
    engine->m_languages = TRY(resolve_languages(codes));
    engine->m_session = Session{std::move(result_case), std::make_shared<std::mutex>(),
                                std::make_shared<mt_sys::Model>(std::move(model)), std::move(modules),
                                std::max(beam, 1), std::max(batch, 1)};
    engine->m_name = std::move(name);
    engine->m_codes = std::move(codes);
    return engine;
}

Result<std::shared_ptr<OfflineEngine>> OfflineEngine::load(std::optional<model_crypto::ModelKey> key, const fs::path& folder,
                                                           int backend, std::int32_t beam, std::int32_t batch,
                                                           std::string result_case) {
    sweep_plain_folders();
    auto plain = platform::TempDir::create(plain_prefix);
    if (!plain)
        return fail(CoreError::io(folder, plain.error().source().value_or(std::make_error_code(std::errc::io_error))));
    // Closes the lock file on every early return until Modules takes the descriptor over.
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0)
                ::close(fd);
        }
    } in_use{::open((plain->path() / ".in-use.part").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    std::error_code lock_error;
    if (in_use.fd < 0 || platform::try_lock_exclusive(in_use.fd, lock_error) != platform::LockOutcome::Taken)
        return fail(CoreError::io(folder, std::make_error_code(std::errc::io_error)));
    std::error_code renamed;
    // The open descriptor keeps its lock across the rename, so the final name never shows an
    // unlocked file.
    fs::rename(plain->path() / ".in-use.part", plain->path() / in_use_name, renamed);
    if (renamed)
        return fail(CoreError::io(plain->path(), renamed));
    auto manifest = TRY(ModelManifest::read(folder));
    const ModelFile* core = manifest.core();
    if (!core)
        return fail(CoreError::model({ModelGap::Core{}}));
    auto core_path = TRY(materialize(folder, plain->path(), key, *core));
    if (!core_path)
        return fail(CoreError::model({ModelGap::Core{}}));
    auto model = TRY(load_model(*core_path, backend));
    // Name and codes are taken out before the manifest moves into Modules.
    auto name = manifest.name;
    auto codes = manifest.codes();
    auto modules = std::make_shared<Modules>(folder, std::move(manifest), std::move(*plain), key);
    // Leaves -1 behind, so the local guard doesn't close the descriptor that Modules now owns.
    modules->in_use = std::exchange(in_use.fd, -1);
    return from_parts(std::move(model), std::move(modules), std::move(name), std::move(codes), beam, batch,
                      std::move(result_case));
}

runtime::Task<Result<std::string>> OfflineEngine::translate_chunk(std::string text, std::string from, std::string to,
                                                                  CancelToken abandon) const {
    // The job captures its own Session copy, whose shared pointers keep the model and the plain
    // folder alive even if the engine is destroyed first. Codes are turned into model codes here,
    // as Session expects them.
    return runtime::Runtime::shared().spawn_blocking(
        [session = m_session, text = std::move(text), from = model_code(from), to = model_code(to),
         abandon = std::move(abandon)]() mutable {
            return session.translate(std::move(text), from, to, &abandon);
        },
        "offline task failed");
}

// Waits for the model lock, so it can block while a translation runs.
std::string OfflineEngine::backend_name() const {
    std::lock_guard lock(*m_session.model_lock);
    return m_session.model->backend_name();
}

} // namespace core::offline
