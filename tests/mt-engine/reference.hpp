// A plain double-precision forward pass of the generated models, to check
// the engine's numbers against.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mt_testkit.hpp"

namespace reference {

using Matrix = std::vector<std::vector<double>>; // rows of d values

class Transformer {
public:
    // Modular core: source and target are module codes; m2m100: both ignored.
    Transformer(const mt_testkit::TinyModel& model, const std::string& source, const std::string& target);

    Matrix encode(const std::vector<std::int32_t>& source) const;
    // Scores after each decoder input (teacher forcing), without output bias.
    Matrix logits(const Matrix& memory, const std::vector<std::int32_t>& decoder_input) const;
    // The output bias of the target module (-inf at pad and bos), or zeros.
    std::vector<double> bias() const;
    std::size_t vocab() const;

private:
    const mt_testkit::Tensor& tensor(const std::string& name) const;
    std::vector<double> embed(const mt_testkit::Tensor& table, std::int32_t id, std::int32_t position) const;
    std::vector<double> norm(const std::vector<double>& x, const std::string& name) const;
    std::vector<double> linear(const std::vector<double>& x, const std::string& name) const;
    Matrix attention(const Matrix& queries, const Matrix& keys_in, const std::string& name, int heads,
                     bool causal) const;
    Matrix layer(const Matrix& x, const std::string& prefix, const Matrix* memory) const;
    std::vector<double> ffn(const std::vector<double>& x, const std::string& prefix) const;

    const mt_testkit::TinyModel& m_model;
    bool m_modular;
    std::string m_source, m_target;
    std::vector<const mt_testkit::GgufFile*> m_files;
};

struct SearchSettings {
    int beam = 1;
    float length_penalty = 1.0f;
    std::int32_t decoder_start = 0;
    std::optional<std::int32_t> forced;
    std::int32_t eos = 2;
    int limit = 10;
};

// The engine's search rules over reference log-probabilities (bias applied).
std::vector<std::int32_t> search(const Transformer& model, const std::vector<std::int32_t>& source,
                                 const SearchSettings& settings);

} // namespace reference
