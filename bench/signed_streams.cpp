// The writing assistant's stream and the paper download: 10,000 small deltas
// read frame by frame into a locked preview, and a 50 MB download decoded as
// it arrives, beside curl fetching the same bytes from the same server; each
// once kept in memory (curl to /dev/null) and once written into a file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <unistd.h>

#include <httplib.h>

#include "core/account/account_client.hpp"
#include "core/assist/assist.hpp"
#include "core/document/io.hpp"
#include "core/text/base64.hpp"
#include "tests/core/http/loopback_server.hpp"

namespace {

// Builds one message in Connect's stream framing: a flag byte, the body length as four big-endian
// bytes, then the body. The 26-byte delta below becomes 00, 00 00 00 1A and its text, 31 bytes in
// all.
std::string frame(std::uint8_t flags, std::string_view body) {
    std::string out(1, static_cast<char>(flags));
    // Highest byte first. Only the low 32 bits of the length are written, so a body has to stay
    // under 4 GiB.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((body.size() >> shift) & 0xFF);
    return out + std::string(body);
}

// The stream is built once, outside the timing: 10,000 frames of 31 bytes and a closing one of 16,
// together 310,016 bytes.
void DeltasIntoPreview(benchmark::State& state) {
    std::string body;
    for (int i = 0; i < 10000; ++i)
        body += frame(0, R"({"delta":{"text":"so'z "}})");
    body += frame(0, R"({"done":{}})");
    for (auto _ : state) {
        // Lock, preview and decoder are new in each pass, so every pass begins with an empty
        // preview and a stream that has not yet met the done frame. The callback holds the first
        // two by reference, so they have to outlive the feeding.
        std::mutex mutex;
        std::string preview;
        core::assist::WriteStream stream;
        const core::assist::WriteCallback callback = [&](const core::assist::WriteEvent& event) {
            // Other events, such as the closing done, leave the preview alone and take no lock.
            if (const auto* delta = std::get_if<core::assist::WriteEvent::Delta>(&event.value)) {
                std::lock_guard lock(mutex);
                preview += delta->text;
            }
        };
        // 16,384 is no multiple of 31, so cuts fall inside frames: the first feed ends 16 bytes
        // into the 529th frame, and the decoder has to carry that part over. The 19th and last
        // feed is shorter, 15,104 bytes, as substr stops at the end.
        for (std::size_t at = 0; at < body.size(); at += 16384)
            benchmark::DoNotOptimize(
                stream.feed(core::connect_stream::as_bytes(std::string_view(body).substr(at, 16384)), callback));
        benchmark::DoNotOptimize(preview.size());
    }
    // An item is one delta; the done frame is not counted.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(DeltasIntoPreview)->Unit(benchmark::kMillisecond);

// 50 MB in 1 MB chunks, as the service sends a finished paper.
std::string paper_body() {
    std::string chunk(1 << 20, '\0');
    // 31 is odd, so the pattern runs through all 256 byte values before it repeats, and the base64
    // text is varied instead of one repeated letter.
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>(i * 31 + 7);
    // Encoded once and reused for all 50 frames. 1,048,576 bytes become 1,398,104 characters, so
    // the body is about 70 million bytes for 52,428,800 of content.
    const std::string encoded = core::text::base64::encode(core::connect_stream::as_bytes(chunk));
    std::string body = frame(0, R"({"meta":{"fileName":"paper.docx"}})");
    for (int i = 0; i < 50; ++i)
        body += frame(0, R"({"chunk":")" + encoded + R"("})");
    // Flag 2 marks Connect's end-of-stream message; an empty object there reports no error.
    return body + frame(2, "{}");
}

// Body comes before loopback because members are built in that order and destroyed in reverse: the
// handler never sees a body that is not yet built or already gone. The handlers hold this, so a
// Server has to stay where it was made.
struct Server {
    std::string body = paper_body();
    test_support::LoopbackServer loopback{[this](httplib::Server& server, const test_support::LoopbackServer&) {
        // Any non-empty path gets the same answer, so the client and curl receive identical bytes
        // whatever method they name.
        server.Post("/(.+)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/connect+json");
        });
        server.set_tcp_nodelay(true);
    }};
    std::string url() const { return loopback.url(""); }
};

// A scratch folder for the written files, removed at the end.
struct Scratch {
    // The process id keeps two simultaneous runs of the benchmark out of each other's folder.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("ravilo-bench-streams-" + std::to_string(::getpid()));
    Scratch() { std::filesystem::create_directories(dir); }
    ~Scratch() { std::filesystem::remove_all(dir); }
};

// Server, folder and client are set up before the loop, so only the request, the decoding and,
// with into_file, the write are timed.
void download(benchmark::State& state, bool into_file) {
    Server server;
    Scratch scratch;
    const auto client = core::account::AccountClient::create(server.url(), std::chrono::seconds(30)).value();
    core::account::Session session;
    session.token = "t";
    session.expires_at = UINT64_MAX;
    for (auto _ : state) {
        auto download = core::runtime::Runtime::shared().block_on(
            client.download_paper(session, "task", core::papers::PaperFormat::Docx, 1));
        // The decoded size has to be exactly 52,428,800 bytes, so a download cut short is reported
        // as an error and not as a fast result.
        if (!download || download->size() != 50u << 20)
            state.SkipWithError("the download failed");
        else if (into_file && !core::document::write_atomically(scratch.dir / "paper.docx", download->pieces()))
            state.SkipWithError("the file was not written");
    }
    state.SetBytesProcessed(state.iterations() * (50 << 20));
}

void DownloadPaper50MB(benchmark::State& state) { download(state, false); }
BENCHMARK(DownloadPaper50MB)->Unit(benchmark::kMillisecond);

// What delivery does: the download, then the file through its temporary sibling.
void DownloadPaper50MBIntoFile(benchmark::State& state) { download(state, true); }
BENCHMARK(DownloadPaper50MBIntoFile)->Unit(benchmark::kMillisecond);

// Each pass starts a shell and a curl process, and that start-up is part of the measured time.
void curl(benchmark::State& state, bool into_file) {
    Server server;
    Scratch scratch;
    const std::string target = into_file ? (scratch.dir / "curl.bin").string() : "/dev/null";
    // The empty --data-binary makes curl send a POST, the only method the server has a handler
    // for.
    const std::string command = "curl -s -o '" + target + "' --data-binary '' " + server.url() +
                                "/ravilo.documents.v1.DocumentsService/Download";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
    // Counts the framed base64 body, about 70 million bytes, while download counts the decoded
    // 52,428,800, so the two byte rates have different bases.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(server.body.size()));
}

// The same body fetched by curl.
void CurlSameBytes(benchmark::State& state) { curl(state, false); }
BENCHMARK(CurlSameBytes)->Unit(benchmark::kMillisecond);

void CurlSameBytesIntoFile(benchmark::State& state) { curl(state, true); }
BENCHMARK(CurlSameBytesIntoFile)->Unit(benchmark::kMillisecond);

} // namespace
