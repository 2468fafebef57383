// One callable out of several lambdas, for std::visit over a variant.
#pragma once

namespace core {

template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Spelled out: clang 16 does not deduce aggregate template arguments.
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

} // namespace core
