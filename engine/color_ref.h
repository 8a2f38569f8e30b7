#pragma once

#include <string>
#include <utility>

namespace tesmaro {

// A profile colour.
struct ColorRef {
    std::string id;
    std::string name;
    double surchargePct; // added to colour-dependent articles; the pricing counts a negative value as 0

    ColorRef(std::string id, std::string name, double surchargePct)
        : id(std::move(id)), name(std::move(name)), surchargePct(surchargePct) {}
};

} // namespace tesmaro
