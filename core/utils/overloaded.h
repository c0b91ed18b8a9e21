#pragma once

namespace velquin {

// One visitor from several lambdas, for std::visit.
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace velquin
