/*
 * Produces output ids for a batch by feeding the session one token per row and step, until each
 * sentence ends or reaches its limit. Both search modes go through the same order: encode, reserve
 * the step graph, run the forced prefix if there is one, then loop. Greedy keeps one row per
 * sentence, while beam search keeps a block of adjacent rows per sentence. Beam search must also
 * have the session reorder its caches after each step, because a row's next token may continue
 * another row's hypothesis.
 */
#include "search.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mt {
namespace {

// In row_entries the parent is a placeholder 0. In extend it is the absolute row in the batch, and
// the score is the hypothesis total.
struct Candidate {
    float score = 0;
    std::int32_t parent = 0;
    std::int32_t token = 0;
};

// The score is already divided by the length penalty, and the tokens leave out the end token.
struct Finished {
    float score = 0;
    std::vector<std::int32_t> tokens;
};

// Finite, so log probabilities can be added to it. A sum that starts here stays far below the -5e8
// cutoff in extend.
constexpr float dead_score = -1e9f;

std::vector<std::int32_t> prefix_of(const SearchConfig& settings) {
    if (settings.forced_token)
        return {*settings.forced_token};
    return {};
}

// Runs the start token only to fill cache position 0, then makes the forced token the next input.
// The return value is the number of output tokens already fixed, which callers use as their step
// counter.
std::int32_t forced_prefix(Session& session, std::vector<std::int32_t>& tokens, const SearchConfig& settings) {
    if (!settings.forced_token)
        return 0;
    StepResult unused;
    session.step(tokens, StepOutput::None, 0, unused);
    std::fill(tokens.begin(), tokens.end(), *settings.forced_token);
    return 1;
}

// Needs a non-empty list. The floor of 1 is there because encode rejects a limit below 1.
std::int32_t longest_limit(const std::vector<std::int32_t>& limits) {
    return std::max(1, *std::max_element(limits.begin(), limits.end()));
}

std::vector<std::vector<std::int32_t>> greedy(Session& session, const Route& route,
                                              const std::vector<std::vector<std::int32_t>>& sources,
                                              const std::vector<std::int32_t>& limits, const SearchConfig& settings) {
    const std::int32_t L = longest_limit(limits);
    session.encode(route, sources, 1, L);
    session.reserve_step(StepOutput::Argmax, 1);
    const std::size_t B = sources.size();
    std::vector<std::int32_t> tokens(B, settings.decoder_start);
    std::int32_t i = forced_prefix(session, tokens, settings);
    std::vector<std::vector<std::int32_t>> results(B, prefix_of(settings));
    std::vector<bool> done(B);
    // A forced token uses up one unit of the limit, so with a limit of 1 the sentence is complete
    // before the loop starts.
    for (std::size_t j = 0; j < B; ++j)
        done[j] = i >= limits[j];
    StepResult result;
    while (i < L && std::find(done.begin(), done.end(), false) != done.end()) {
        session.step(tokens, StepOutput::Argmax, 1, result);
        for (std::size_t j = 0; j < B; ++j) {
            const std::int32_t id = result.ids[j];
            // Finished sentences stay in the batch so that row numbers hold. They are fed padding
            // and their output is ignored.
            if (done[j] || id == settings.eos_id) {
                done[j] = true;
                tokens[j] = settings.pad_id;
                continue;
            }
            results[j].push_back(id);
            tokens[j] = id;
            done[j] = static_cast<std::int32_t>(results[j].size()) >= limits[j];
        }
        ++i;
    }
    return results;
}

// Per row, the step's 2K entries best first (the top-k operation leaves them unordered).
std::vector<Candidate> row_entries(const StepResult& result, std::size_t row, std::int32_t width) {
    std::vector<Candidate> entries;
    entries.reserve(static_cast<std::size_t>(width));
    for (std::int32_t e = 0; e < width; ++e) {
        const std::size_t at = row * static_cast<std::size_t>(width) + static_cast<std::size_t>(e);
        entries.push_back({result.values[at], 0, result.ids[at]});
    }
    // Equal scores are ordered by the lower token id, so the result does not depend on the order
    // top-k returned.
    std::stable_sort(entries.begin(), entries.end(), [](const Candidate& a, const Candidate& b) {
        return a.score > b.score || (a.score == b.score && a.token < b.token);
    });
    return entries;
}

// Sentence j owns rows j * m_k up to, but not including, (j + 1) * m_k.
class Beam {
public:
    Beam(Session& session, const std::vector<std::int32_t>& limits, const SearchConfig& settings)
        : m_session(session), m_limits(limits), m_settings(settings), m_k(settings.beam_size),
          m_batch(limits.size()), m_rows(m_batch * static_cast<std::size_t>(m_k)) {}

    std::vector<std::vector<std::int32_t>> run(const Route& route, const std::vector<std::vector<std::int32_t>>& sources) {
        const std::int32_t L = longest_limit(m_limits);
        m_session.encode(route, sources, m_k, L);
        // Asking for 2K entries leaves enough to continue with: each of the K rows can offer the
        // end token once, so at least K of the best 2K candidates are other tokens.
        m_session.reserve_step(StepOutput::TopK, 2 * m_k);
        m_tokens.assign(m_rows, m_settings.decoder_start);
        std::int32_t i = forced_prefix(m_session, m_tokens, m_settings);
        m_scores.assign(m_rows, dead_score);
        m_hypotheses.assign(m_rows, prefix_of(m_settings));
        m_finished.assign(m_batch, std::vector<Finished>{});
        m_done.assign(m_batch, false);
        for (std::size_t j = 0; j < m_batch; ++j) {
            // All rows of a sentence start out identical, so only the first is live. Otherwise the
            // first step would pick the same token K times.
            m_scores[j * m_k] = 0.0f;
            if (m_limits[j] <= i) {
                m_finished[j].push_back({0.0f, m_hypotheses[j * m_k]});
                m_done[j] = true;
            }
        }
        while (i < L && std::find(m_done.begin(), m_done.end(), false) != m_done.end()) {
            m_session.step(m_tokens, StepOutput::TopK, 2 * m_k, m_step);
            ++i;
            advance(std::pow(static_cast<float>(i), m_settings.length_penalty));
        }
        std::vector<std::vector<std::int32_t>> results;
        // extend keeps the finished list sorted, so the front is the best. The first row is the
        // fallback when nothing finished with a usable score.
        for (std::size_t j = 0; j < m_batch; ++j)
            results.push_back(m_finished[j].empty() ? m_hypotheses[j * m_k] : m_finished[j].front().tokens);
        return results;
    }

private:
    // The new state is built beside the old one because several rows may continue the same parent,
    // whose score and tokens must stay readable until all sentences are done.
    void advance(float lp) {
        std::vector<float> scores(m_rows, dead_score);
        std::vector<std::vector<std::int32_t>> hypotheses(m_rows);
        std::vector<std::int32_t> parents(m_rows);
        std::vector<std::int32_t> next(m_rows, m_settings.pad_id);
        for (std::size_t j = 0; j < m_batch; ++j) {
            const std::size_t a = j * m_k;
            if (m_done[j]) {
                // Rows of a finished sentence name themselves as parent, so the reorder leaves
                // their cache content as it is.
                for (std::size_t r = a; r < a + m_k; ++r) {
                    parents[r] = static_cast<std::int32_t>(r);
                    hypotheses[r] = m_hypotheses[r];
                }
                continue;
            }
            extend(j, lp, scores, hypotheses, parents, next);
        }
        m_scores = std::move(scores);
        m_hypotheses = std::move(hypotheses);
        m_session.reorder(parents);
        m_tokens = std::move(next);
    }

    void extend(std::size_t j, float lp, std::vector<float>& scores, std::vector<std::vector<std::int32_t>>& hypotheses,
                std::vector<std::int32_t>& parents, std::vector<std::int32_t>& next) {
        const std::size_t a = j * m_k;
        const std::int32_t width = 2 * m_k;
        std::vector<Candidate> candidates;
        candidates.reserve(m_k * static_cast<std::size_t>(width));
        for (std::size_t r = a; r < a + m_k; ++r)
            for (Candidate entry : row_entries(m_step, r, width))
                candidates.push_back({entry.score + m_scores[r], static_cast<std::int32_t>(r), entry.token});
        const auto better = [](const Candidate& x, const Candidate& y) { return x.score > y.score; };
        std::partial_sort(candidates.begin(), candidates.begin() + width, candidates.end(), better);
        candidates.resize(static_cast<std::size_t>(width));
        // All rows of a sentence have the same length, so the first one stands for them. With a
        // limit of 5 and 4 tokens held, this step adds the last one.
        const bool at_limit = static_cast<std::int32_t>(m_hypotheses[a].size()) + 1 >= m_limits[j];
        std::size_t live = 0;
        for (std::size_t p = 0; p < candidates.size(); ++p) {
            const Candidate& c = candidates[p];
            const auto& parent = m_hypotheses[static_cast<std::size_t>(c.parent)];
            if (c.token == m_settings.eos_id || at_limit) {
                // Only the K best candidates may finish, and descendants of dead rows are kept out
                // by the cutoff. At the limit, ordinary tokens finish too and are appended.
                if (p < m_k && c.score > -5e8f) {
                    Finished entry{c.score / lp, parent};
                    if (c.token != m_settings.eos_id)
                        entry.tokens.push_back(c.token);
                    m_finished[j].push_back(std::move(entry));
                }
                continue;
            }
            if (live == m_k)
                continue;
            const std::size_t r = a + live++;
            parents[r] = c.parent;
            scores[r] = c.score;
            next[r] = c.token;
            hypotheses[r] = parent;
            hypotheses[r].push_back(c.token);
        }
        // Rows left without a candidate, as happens at the limit, keep a dead score and a pad
        // token but still need a valid parent for the reorder.
        for (std::size_t r = a + live; r < a + m_k; ++r) {
            parents[r] = static_cast<std::int32_t>(a);
            hypotheses[r] = m_hypotheses[r];
        }
        auto& finished = m_finished[j];
        std::stable_sort(finished.begin(), finished.end(),
                         [](const Finished& x, const Finished& y) { return x.score > y.score; });
        if (finished.size() > m_k)
            finished.resize(m_k);
        // Stops early once K results are held and the worst is at least as good as the best live
        // row at the current length. With K = 2, results -0.8 and -1.0, a live sum of -6 and lp =
        // 5, the live row rates -1.2, so the sentence is done.
        m_done[j] = at_limit || (finished.size() == m_k && finished.back().score >= scores[a] / lp);
    }

    Session& m_session;
    const std::vector<std::int32_t>& m_limits;
    const SearchConfig& m_settings;
    // Declaration order matters: the constructor computes m_rows from m_batch and m_k, so both
    // must be initialized first.
    std::size_t m_k;
    std::size_t m_batch;
    std::size_t m_rows;
    std::vector<std::int32_t> m_tokens;
    std::vector<float> m_scores;
    std::vector<std::vector<std::int32_t>> m_hypotheses;
    std::vector<std::vector<Finished>> m_finished;
    std::vector<bool> m_done;
    StepResult m_step;
};

} // namespace

std::vector<std::vector<std::int32_t>> search(Session& session, const Route& route,
                                              const std::vector<std::vector<std::int32_t>>& sources,
                                              const std::vector<std::int32_t>& limits, const SearchConfig& settings) {
    // Must come before the searches, since longest_limit dereferences the maximum of the list.
    if (sources.empty())
        return {};
    if (limits.size() != sources.size())
        throw std::runtime_error("length limits do not match sources");
    if (settings.beam_size < 2)
        return greedy(session, route, sources, limits, settings);
    return Beam(session, limits, settings).run(route, sources);
}

} // namespace mt
