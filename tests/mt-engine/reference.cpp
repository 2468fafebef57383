/*
 * Computes encoder states, decoder scores and a token search in plain double loops, as the
 * yardstick for the engine. The search encodes the source once, then reruns the decoder over the
 * whole prefix at each step, so nothing but the chosen tokens and their scores carries over.
 * Encoder and decoder share one layer routine, which joins attention and feed-forward blocks
 * through residual sums. Two tensor naming schemes exist, picked by whether the model has modules.
 * A Transformer keeps references into its model, so the model must outlive it.
 */
#include "reference.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace reference {
namespace {

// Added to a score, it gives the token probability zero: exp turns it into 0, and its
// log-probability stays at minus infinity.
constexpr double minus_infinity = -std::numeric_limits<double>::infinity();

// Accepts a key stored as either 32-bit integer type and widens it, so large unsigned values and
// negative ones both survive. An absent key or another type throws.
std::int64_t key_int(const mt_testkit::GgufFile& file, const std::string& key) {
    const auto& value = file.keys.at(key);
    if (const auto* u = std::get_if<std::uint32_t>(&value))
        return *u;
    return std::get<std::int32_t>(value);
}

// Subtracting the largest score first keeps exp in range: {1000, 1000} becomes exp(0) + exp(0) = 2
// and yields about -0.693 for both, where exp(1000) would overflow. Needs at least one finite
// score.
std::vector<double> log_softmax(std::vector<double> scores) {
    const double top = *std::max_element(scores.begin(), scores.end());
    double sum = 0;
    for (const double s : scores)
        sum += std::exp(s - top);
    for (double& s : scores)
        s = s - top - std::log(sum);
    return scores;
}

} // namespace

// Stores the core file first and then the modules, as pointers into the caller's model.
Transformer::Transformer(const mt_testkit::TinyModel& model, const std::string& source, const std::string& target)
    : m_model(model), m_modular(model.modules.size() > 0), m_source(source), m_target(target) {
    m_files.push_back(&model.core);
    for (const auto& module : model.modules)
        m_files.push_back(&module.file);
}

// The first file that has the name wins, so a core tensor would hide a module tensor of the same
// name. An unknown name throws rather than yielding zeros.
const mt_testkit::Tensor& Transformer::tensor(const std::string& name) const {
    for (const auto* file : m_files)
        if (const auto it = file->tensors.find(name); it != file->tensors.end())
            return it->second;
    throw std::runtime_error("reference: no tensor " + name);
}

// The embedding table has one row per token, so its second dimension is the vocabulary size.
std::size_t Transformer::vocab() const {
    return static_cast<std::size_t>(
        (m_modular ? tensor("lang." + m_target + ".embed") : tensor("tok_embd.weight")).ne[1]);
}

// Scaled token row plus a sinusoidal position. The scale applies to the token part only.
std::vector<double> Transformer::embed(const mt_testkit::Tensor& table, std::int32_t id, std::int32_t position) const {
    const auto& spec = m_model.spec;
    const int d = spec.d_model;
    // Positions start after the padding row: with a padding_idx of 1, position 0 uses row 2.
    const int row = spec.padding_idx + 1 + position;
    const int half = d / 2;
    std::vector<double> x(static_cast<std::size_t>(d));
    for (int j = 0; j < d; ++j)
        x[j] = spec.embed_scale * table.values[static_cast<std::size_t>(id) * d + j];
    for (int j = 0; j < half; ++j) {
        // Frequencies fall geometrically: for half = 4 they are about 1, 0.046, 0.0022 and 0.0001.
        // With half = 1 the divisor would be zero, hence the special case. This part is computed
        // in float, unlike the rest of the pass.
        const float freq = half == 1 ? 1.0f : std::exp(static_cast<float>(j) * -(9.2103405f / static_cast<float>(half - 1)));
        const float angle = static_cast<float>(row) * freq;
        // Sines fill the first half and cosines the second; they are not interleaved.
        x[j] += std::sin(angle);
        x[half + j] += std::cos(angle);
    }
    return x;
}

// Layer normalization over one row, with the variance divided by n: {1, 3} has mean 2 and variance
// 1 and becomes about {-1, 1} before weight and bias. The 1e-5 keeps a constant row from dividing
// by zero.
std::vector<double> Transformer::norm(const std::vector<double>& x, const std::string& name) const {
    double mean = 0, var = 0;
    for (const double v : x)
        mean += v;
    mean /= static_cast<double>(x.size());
    for (const double v : x)
        var += (v - mean) * (v - mean);
    var /= static_cast<double>(x.size());
    const auto& w = tensor(name + ".weight").values;
    const auto& b = tensor(name + ".bias").values;
    std::vector<double> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        out[i] = (x[i] - mean) / std::sqrt(var + 1e-5) * w[i] + b[i];
    return out;
}

// Weights are stored one output after another, so ne[0] is the input width and output o starts at
// o * in. The bias is required, since a lookup of an absent tensor throws.
std::vector<double> Transformer::linear(const std::vector<double>& x, const std::string& name) const {
    const auto& w = tensor(name + ".weight");
    const auto& b = tensor(name + ".bias").values;
    const auto in = static_cast<std::size_t>(w.ne[0]);
    const auto out_size = static_cast<std::size_t>(w.ne[1]);
    std::vector<double> out(out_size);
    for (std::size_t o = 0; o < out_size; ++o) {
        double sum = b[o];
        for (std::size_t i = 0; i < in; ++i)
            sum += w.values[o * in + i] * x[i];
        out[o] = sum;
    }
    return out;
}

// Multi-head attention; self-attention passes the same rows twice. There must be at least one
// query, because the width is read from the first row.
Matrix Transformer::attention(const Matrix& queries, const Matrix& keys_in, const std::string& name, int heads,
                              bool causal) const {
    const std::string sep = m_modular ? "." : "_";
    Matrix q, k, v;
    for (const auto& row : queries)
        q.push_back(linear(row, name + sep + "q"));
    for (const auto& row : keys_in) {
        k.push_back(linear(row, name + sep + "k"));
        v.push_back(linear(row, name + sep + "v"));
    }
    const std::size_t d = q.front().size();
    const std::size_t hd = d / static_cast<std::size_t>(heads);
    Matrix out(q.size(), std::vector<double>(d, 0.0));
    for (std::size_t t = 0; t < q.size(); ++t) {
        // A causal position t sees only 0 to t. Cutting the list before the softmax makes the
        // weights sum to 1 over the visible rows, so no mask is needed.
        const std::size_t visible = causal ? t + 1 : k.size();
        // Heads are adjacent slices: with d = 8 and two heads, head 1 uses values 4 to 7.
        for (std::size_t h = 0; h < static_cast<std::size_t>(heads); ++h) {
            std::vector<double> scores(visible);
            for (std::size_t s = 0; s < visible; ++s) {
                double dot = 0;
                for (std::size_t i = 0; i < hd; ++i)
                    dot += q[t][h * hd + i] * k[s][h * hd + i];
                scores[s] = dot / std::sqrt(static_cast<double>(hd));
            }
            const auto weights = log_softmax(scores);
            for (std::size_t s = 0; s < visible; ++s)
                for (std::size_t i = 0; i < hd; ++i)
                    out[t][h * hd + i] += std::exp(weights[s]) * v[s][h * hd + i];
        }
    }
    Matrix projected;
    for (const auto& row : out)
        projected.push_back(linear(row, name + sep + "o"));
    return projected;
}

// Normalizes its input and adds the residual itself, so the caller must do neither.
std::vector<double> Transformer::ffn(const std::vector<double>& x, const std::string& prefix) const {
    auto h = linear(norm(x, prefix + "ffn_norm"), prefix + (m_modular ? "ffn.fc1" : "ffn_up"));
    // The exact erf form of GELU: 1 gives about 0.841 and -1 about -0.159. Any other activation
    // name falls back to ReLU, which turns -1 into 0.
    for (double& v : h)
        v = m_model.spec.activation == "gelu" ? 0.5 * v * (1.0 + std::erf(v / std::sqrt(2.0))) : std::max(v, 0.0);
    auto out = linear(h, prefix + (m_modular ? "ffn.fc2" : "ffn_down"));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] += x[i];
    return out;
}

// The memory pointer also selects the kind of layer: null means an encoder layer that sees both
// directions, non-null a decoder layer with causal self-attention followed by cross-attention.
Matrix Transformer::layer(const Matrix& x, const std::string& prefix, const Matrix* memory) const {
    const std::string self_word = m_modular ? "self_attn" : "attn";
    const std::string cross_word = m_modular ? "cross_attn" : "cross";
    Matrix h;
    for (const auto& row : x)
        h.push_back(norm(row, prefix + self_word + "_norm"));
    Matrix a = attention(h, h, prefix + self_word, m_model.spec.heads, memory != nullptr);
    // Starts from the rows before normalization, so the residual path carries the raw values.
    Matrix y = x;
    for (std::size_t t = 0; t < y.size(); ++t)
        for (std::size_t i = 0; i < y[t].size(); ++i)
            y[t][i] += a[t][i];
    if (memory) {
        Matrix hc;
        for (const auto& row : y)
            hc.push_back(norm(row, prefix + cross_word + "_norm"));
        // The memory is used as it is, because encode has already applied the final encoder norm.
        Matrix c = attention(hc, *memory, prefix + cross_word, m_model.spec.heads, false);
        for (std::size_t t = 0; t < y.size(); ++t)
            for (std::size_t i = 0; i < y[t].size(); ++i)
                y[t][i] += c[t][i];
    }
    for (auto& row : y)
        row = ffn(row, prefix);
    return y;
}

// In the modular model the source language's own layers run before the shared core layers; m2m100
// has only one stack. The source must not be empty.
Matrix Transformer::encode(const std::vector<std::int32_t>& source) const {
    const auto& table = m_modular ? tensor("lang." + m_source + ".embed") : tensor("tok_embd.weight");
    Matrix x;
    for (std::size_t i = 0; i < source.size(); ++i)
        x.push_back(embed(table, source[i], static_cast<std::int32_t>(i)));
    const auto& spec = m_model.spec;
    if (m_modular)
        for (int l = 0; l < spec.lang_enc_layers; ++l)
            x = layer(x, "lang." + m_source + ".enc." + std::to_string(l) + ".", nullptr);
    const std::string core = m_modular ? "core." : "";
    for (int l = 0; l < spec.core_enc_layers; ++l)
        x = layer(x, core + "enc." + std::to_string(l) + ".", nullptr);
    for (auto& row : x)
        row = norm(row, core + (m_modular ? "enc.norm" : "enc.out_norm"));
    return x;
}

// Returns one row of raw scores per decoder input; the bias is left to the caller.
Matrix Transformer::logits(const Matrix& memory, const std::vector<std::int32_t>& decoder_input) const {
    const auto& table = m_modular ? tensor("lang." + m_target + ".embed") : tensor("tok_embd.weight");
    Matrix x;
    for (std::size_t i = 0; i < decoder_input.size(); ++i) {
        if (i == 0 && m_modular) {
            // The start vector stands in for the first token.
            mt_testkit::Tensor start = tensor("lang." + m_target + ".tgt");
            start.ne = {m_model.spec.d_model, 1};
            x.push_back(embed(start, 0, 0));
        } else {
            x.push_back(embed(table, decoder_input[i], static_cast<std::int32_t>(i)));
        }
    }
    const std::string core = m_modular ? "core." : "";
    for (int l = 0; l < m_model.spec.dec_layers; ++l)
        x = layer(x, core + "dec." + std::to_string(l) + ".", &memory);
    Matrix scores;
    const std::size_t d = static_cast<std::size_t>(m_model.spec.d_model);
    for (auto& row : x) {
        const auto h = norm(row, core + (m_modular ? "dec.norm" : "dec.out_norm"));
        // The output layer is the embedding table itself: a token's score is the dot product of
        // its row with the final state.
        std::vector<double> s(vocab());
        for (std::size_t v = 0; v < s.size(); ++v)
            for (std::size_t i = 0; i < d; ++i)
                s[v] += table.values[v * d + i] * h[i];
        scores.push_back(std::move(s));
    }
    return scores;
}

std::vector<double> Transformer::bias() const {
    std::vector<double> b(vocab(), 0.0);
    if (m_modular) {
        // Ids that are negative or beyond the vocabulary are skipped below, so a model can leave
        // either one out.
        const std::int64_t pad = key_int(m_model.core, "mt.pad_id");
        const std::int64_t bos = key_int(m_model.core, "mt.bos_id");
        for (const auto id : {pad, bos})
            if (id >= 0 && static_cast<std::size_t>(id) < b.size())
                b[static_cast<std::size_t>(id)] = minus_infinity;
    }
    return b;
}

namespace {

// The score is a sum of log-probabilities while the hypothesis is live, and that sum divided by
// the length penalty once it is finished.
struct Hypothesis {
    double score = 0;
    std::vector<std::int32_t> tokens;
};

std::vector<double> step_scores(const Transformer& model, const Matrix& memory, const SearchSettings& settings,
                                const std::vector<std::int32_t>& tokens) {
    std::vector<std::int32_t> input{settings.decoder_start};
    input.insert(input.end(), tokens.begin(), tokens.end());
    // Only the last row matters, as it predicts the next token. The bias goes in before the
    // softmax, so the share of suppressed tokens is spread over the others.
    auto scores = model.logits(memory, input).back();
    const auto bias = model.bias();
    for (std::size_t v = 0; v < scores.size(); ++v)
        scores[v] += bias[v];
    return log_softmax(scores);
}

} // namespace

// The result includes a forced token but neither the start nor the end token.
std::vector<std::int32_t> search(const Transformer& model, const std::vector<std::int32_t>& source,
                                 const SearchSettings& settings) {
    const Matrix memory = model.encode(source);
    std::vector<std::int32_t> prefix;
    if (settings.forced)
        prefix.push_back(*settings.forced);
    if (settings.beam < 2) {
        std::vector<std::int32_t> tokens = prefix;
        while (static_cast<int>(tokens.size()) < settings.limit) {
            const auto scores = step_scores(model, memory, settings, tokens);
            // On a tie max_element returns the first maximum, so the lowest id wins.
            const auto best = static_cast<std::int32_t>(std::max_element(scores.begin(), scores.end()) - scores.begin());
            if (best == settings.eos)
                break;
            tokens.push_back(best);
        }
        return tokens;
    }
    const std::size_t k = static_cast<std::size_t>(settings.beam);
    // Begins with one hypothesis, not k equal ones, which would fill the beam with duplicates.
    std::vector<Hypothesis> live{{0.0, prefix}};
    std::vector<Hypothesis> finished;
    int position = static_cast<int>(prefix.size());
    // A forced token may already use up the limit; without this check the loop would add another
    // one.
    if (settings.limit <= position)
        return prefix;
    for (;;) {
        // Counts the token being chosen, even an end token: with a forced token the first step has
        // position 2.
        ++position;
        const double lp = std::pow(static_cast<double>(position), settings.length_penalty);
        struct Candidate {
            double score;
            std::size_t parent;
            std::int32_t token;
        };
        std::vector<Candidate> candidates;
        for (std::size_t r = 0; r < live.size(); ++r) {
            const auto scores = step_scores(model, memory, settings, live[r].tokens);
            std::vector<std::int32_t> ids(scores.size());
            for (std::size_t v = 0; v < ids.size(); ++v)
                ids[v] = static_cast<std::int32_t>(v);
            // Taking 2k per parent leaves enough to go on: each of at most k parents can offer the
            // end token once, so at least k of the best 2k candidates continue. The vocabulary
            // must hold at least 2k tokens.
            std::partial_sort(ids.begin(), ids.begin() + 2 * k, ids.end(),
                              [&](auto a, auto b) { return scores[a] > scores[b]; });
            for (std::size_t e = 0; e < 2 * k; ++e)
                candidates.push_back({scores[ids[e]] + live[r].score, r, ids[e]});
        }
        // Stable, so equal scores keep the order of their parents.
        std::stable_sort(candidates.begin(), candidates.end(), [](auto& a, auto& b) { return a.score > b.score; });
        candidates.resize(2 * k);
        // Live hypotheses all have the same length, so the first one speaks for all of them. With
        // a limit of 5 and four tokens held, this step is the last.
        const bool at_limit = static_cast<int>(live.front().tokens.size()) + 1 >= settings.limit;
        std::vector<Hypothesis> next;
        for (std::size_t p = 0; p < candidates.size(); ++p) {
            const auto& c = candidates[p];
            auto tokens = live[c.parent].tokens;
            if (c.token == settings.eos || at_limit) {
                // Only the best k candidates may finish; an end token ranked lower is dropped. At
                // the limit they all finish, and a token other than the end token is kept.
                if (p < k) {
                    if (c.token != settings.eos)
                        tokens.push_back(c.token);
                    // With a penalty of 1, a sum of -6 at position 4 is stored as -1.5.
                    finished.push_back({c.score / lp, tokens});
                }
                continue;
            }
            if (next.size() < k) {
                tokens.push_back(c.token);
                next.push_back({c.score, tokens});
            }
        }
        std::stable_sort(finished.begin(), finished.end(), [](auto& a, auto& b) { return a.score > b.score; });
        if (finished.size() > k)
            finished.resize(k);
        const double best_live = next.empty() ? -1e9 : next.front().score;
        if (!next.empty())
            live = next;
        // Stops once k results are finished and the worst of them is no lower than the best live
        // score at the current length.
        if (at_limit || (finished.size() == k && finished.back().score >= best_live / lp))
            break;
    }
    return finished.empty() ? live.front().tokens : finished.front().tokens;
}

} // namespace reference
