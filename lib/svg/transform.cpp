/*
 * Composes affine matrices, measures their average length scale, and parses a transform attribute
 * into one matrix. parseTransform reads each name and its parenthesised numbers through
 * readArguments, builds that step's matrix and folds it into the running product with then, so the
 * rightmost step reaches points first. Any unknown name, wrong argument count or syntax error
 * stops the loop and returns the product built so far.
 */
#include "svg/transform.h"

#include <cmath>
#include <string>

#include "svg/numbers.h"

namespace svg {

Matrix Matrix::then(const Matrix& o) const {
    // this ∘ o: first o, then this.
    return {a * o.a + c * o.b, b * o.a + d * o.b,     a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
}

// The square root of the absolute determinant, the geometric mean of the two axis scales: scale(4,
// 1) gives 2, and any rotation gives 1.
float Matrix::meanScale() const {
    return std::sqrt(std::fabs(a * d - b * c));
}

namespace {

constexpr float DEGREES = static_cast<float>(M_PI / 180.0);

// Up to max numbers inside "(...)"; pos ends after ")". -1 on a syntax error.
int readArguments(std::string_view text, size_t& pos, float* values, int max) {
    skipSpaces(text, pos);
    if (pos >= text.size() || text[pos] != '(') return -1;
    ++pos;
    int count = 0;
    skipSpaces(text, pos);
    while (pos < text.size() && text[pos] != ')') {
        // A seventh number, or text that is not a number, makes the whole list a syntax error.
        if (count == max || !readNumber(text, pos, values[count])) return -1;
        ++count;
        skipSeparator(text, pos);
    }
    // Input that ends before ')' is also an error.
    if (pos >= text.size()) return -1;
    ++pos;
    return count;
}

}  // namespace

Matrix parseTransform(std::string_view text) {
    Matrix total;
    size_t pos = 0;
    for (;;) {
        skipSeparator(text, pos);
        if (pos >= text.size()) break;
        size_t nameEnd = pos;
        while (nameEnd < text.size() && ((text[nameEnd] >= 'a' && text[nameEnd] <= 'z') ||
                                         (text[nameEnd] >= 'A' && text[nameEnd] <= 'Z')))
            ++nameEnd;
        const std::string_view name = text.substr(pos, nameEnd - pos);
        pos = nameEnd;
        // Zero-filled so that slots past the count read by readArguments hold defined values.
        float v[6] = {0, 0, 0, 0, 0, 0};
        const int n = readArguments(text, pos, v, 6);
        Matrix m;
        if (name == "matrix" && n == 6) {
            m = {v[0], v[1], v[2], v[3], v[4], v[5]};
        } else if (name == "translate" && (n == 1 || n == 2)) {
            m = Matrix::translate(v[0], n == 2 ? v[1] : 0);
        } else if (name == "scale" && (n == 1 || n == 2)) {
            m = Matrix::scale(v[0], n == 2 ? v[1] : v[0]);
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            const float cs = std::cos(v[0] * DEGREES);
            const float sn = std::sin(v[0] * DEGREES);
            m = {cs, sn, -sn, cs, 0, 0};
            // Rotation about (cx, cy): move the centre to the origin, rotate, move it back, read
            // right to left through then.
            if (n == 3)
                m = Matrix::translate(v[1], v[2]).then(m).then(Matrix::translate(-v[1], -v[2]));
        } else if (name == "skewX" && n == 1) {
            m = {1, 0, std::tan(v[0] * DEGREES), 1, 0, 0};
        } else if (name == "skewY" && n == 1) {
            m = {1, std::tan(v[0] * DEGREES), 0, 1, 0, 0};
        } else {
            // Also reached for n == -1 and an empty name; "translate(10) foo(1)" keeps
            // translate(10).
            break;
        }
        total = total.then(m);
    }
    return total;
}

}  // namespace svg
