// The inference session's state rules, white-box.
#include "session.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "reference.hpp"
#include "search.hpp"
#include "support.hpp"

namespace {

using namespace test_support;

// Drives the session directly, without the public C interface, on a small modular model.
class SessionState : public testing::Test {
protected:
    void SetUp() override {
        mt_testkit::TinySpec spec;
        // Leaves room for the 100-step decodes below, so those tests meet the session's own limit
        // and not the position limit.
        spec.max_positions = 128;
        tiny = mt_testkit::write_modular(dir.path(), spec);
        const auto params = cpu_params(1);
        model = std::make_unique<mt::Model>(tiny.paths(), params);
        route = model->route("uz", "kaa");
    }

    // Declared before the model, so it is destroyed after the model loaded from it.
    TempDir dir;
    mt_testkit::TinyModel tiny;
    std::unique_ptr<mt::Model> model;
    mt::Route route;
};

TEST_F(SessionState, CachesGrowInStepsUpToTheLimit) {
    mt::Session session(*model);
    session.encode(route, {std::vector<std::int32_t>(10, 5)}, 1, 100);
    session.reserve_step(mt::StepOutput::None, 1);
    EXPECT_EQ(session.capacity(), 31);
    std::vector<std::int32_t> seen;
    mt::StepResult result;
    for (int i = 0; i < 100; ++i) {
        session.step({4}, mt::StepOutput::None, 0, result);
        // Records a capacity only when it changes, which turns 100 steps into the short list of
        // sizes below.
        if (seen.empty() || seen.back() != session.capacity())
            seen.push_back(session.capacity());
    }
    // The last size is cut to the 100 steps passed to encode, and the step after that must throw
    // instead of growing further.
    EXPECT_EQ(seen, (std::vector<std::int32_t>{31, 47, 70, 100}));
    EXPECT_THROW(session.step({4}, mt::StepOutput::None, 0, result), std::runtime_error);
}

TEST_F(SessionState, GrowingKeepsTheHistory) {
    // Forty steps grow the caches twice; the last scores still match the
    // reference run over the whole decoder input.
    const std::vector<std::int32_t> source{5, 6, 7, 2};
    std::vector<std::int32_t> input{0};
    for (int i = 1; i < 40; ++i)
        input.push_back(i % 7 + 3);
    mt::Session session(*model);
    session.encode(route, {source}, 1, 100);
    mt::StepResult result;
    for (std::size_t i = 0; i + 1 < input.size(); ++i)
        session.step({input[i]}, mt::StepOutput::None, 0, result);
    // Scores are requested for the last step only. They depend on all earlier steps, so history
    // lost while growing would show up here.
    session.step({input.back()}, mt::StepOutput::Logits, 0, result);
    EXPECT_GT(session.capacity(), 22);
    const reference::Transformer ref(tiny, "uz", "kaa");
    const auto expected = ref.logits(ref.encode(source), input).back();
    ASSERT_EQ(result.values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(result.values[i], expected[i], 1e-3);
}

TEST_F(SessionState, PositionLimitIsExact) {
    mt::Session session(*model);
    // 126 tokens must be accepted and 127 refused, which pins the boundary on both sides.
    const std::int32_t longest = 128 - 1 - 1;
    EXPECT_NO_THROW(session.encode(route, {std::vector<std::int32_t>(longest, 5)}, 1, 10));
    try {
        session.encode(route, {std::vector<std::int32_t>(longest + 1, 5)}, 1, 10);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "sequence exceeds the model's position limit");
    }
}

TEST_F(SessionState, OutOfRangeIdsAndRowsFailBeforeTheGraph) {
    mt::Session session(*model);
    EXPECT_THROW(session.encode(route, {{5, 100000}}, 1, 10), std::runtime_error);
    // One source with two rows, so each step takes two tokens and the valid row numbers are 0 and
    // 1.
    session.encode(route, {{5, 6}}, 2, 10);
    mt::StepResult result;
    // The start vector replaces the ids of the first step, so one valid step comes first and the
    // bad ids are then tested where ids count.
    session.step({0, 0}, mt::StepOutput::None, 0, result);
    EXPECT_THROW(session.step({-1, 4}, mt::StepOutput::Argmax, 0, result), std::runtime_error);
    EXPECT_THROW(session.step({4}, mt::StepOutput::Argmax, 0, result), std::runtime_error);
    EXPECT_THROW(session.reorder({0, 7}), std::runtime_error);
    EXPECT_THROW(session.step({4, 4}, mt::StepOutput::TopK, 100000, result), std::runtime_error);
}

TEST_F(SessionState, FirstStepUsesTheStartVectorAndScoresCarryTheBias) {
    mt::Session session(*model);
    mt::StepResult logits, top, other;
    session.encode(route, {{5, 6, 2}}, 1, 10);
    session.step({3}, mt::StepOutput::Logits, 0, logits);
    // Encoding again starts a new decode, so each of the three steps is a first step.
    session.encode(route, {{5, 6, 2}}, 1, 10);
    session.step({9}, mt::StepOutput::TopK, 4, top);
    session.encode(route, {{5, 6, 2}}, 1, 10);
    session.step({9}, mt::StepOutput::Logits, 0, other);
    EXPECT_EQ(logits.values, other.values); // the token id of the first step is ignored
    // TopK values are log-softmax over the biased scores: pad (id 0) is suppressed.
    double total = 0;
    for (const float v : logits.values)
        total += std::exp(static_cast<double>(v));
    for (std::size_t e = 0; e < top.ids.size(); ++e) {
        EXPECT_NE(top.ids[e], 0);
        // Logits come back without the bias, while TopK includes it. The share of pad is therefore
        // taken out of the sum before the two are compared.
        const double expected = logits.values[top.ids[e]] - std::log(total - std::exp(logits.values[0]));
        EXPECT_NEAR(top.values[e], expected, 1e-4);
    }
}

TEST_F(SessionState, IdentityReorderComputesNothing) {
    mt::Session session(*model);
    session.encode(route, {{5, 6, 2}}, 3, 10);
    mt::StepResult result;
    session.step({0, 0, 0}, mt::StepOutput::None, 0, result);
    const double before = session.decode_ms;
    session.reorder({0, 1, 2});
    // Exact equality of the timer shows that an identity order returns before any timed work; even
    // a very short computation would move it.
    EXPECT_EQ(session.decode_ms, before);
}

TEST_F(SessionState, ForcedTokenWithLimitOneIsTheWholeResult) {
    mt::Session session(*model);
    mt::SearchConfig settings;
    settings.forced_token = 7;
    settings.eos_id = 2;
    for (const int beam : {1, 3}) {
        settings.beam_size = beam;
        // The forced token already fills each limit of 1, so both searches must return it alone,
        // without adding a token.
        const auto results = mt::search(session, route, {{5, 6, 2}, {5, 2}}, {1, 1}, settings);
        EXPECT_EQ(results, (std::vector<std::vector<std::int32_t>>{{7}, {7}})) << "beam " << beam;
    }
    // One source with two limits: the lists must have the same length, and a mismatch throws.
    EXPECT_THROW(mt::search(session, route, {{5, 2}}, {1, 2}, settings), std::runtime_error);
}

} // namespace
