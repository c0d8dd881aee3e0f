// Fits the filter-design correction tables on the library's own design code and writes them as a
// binary block with a C++ source that compiles it into the DSP library.
//
//   CorrectionTableFitter <tables.bin> <CorrectionTableData.cpp>
//
// Every grid cell is fitted on its own (see CorrectionFit); cells along the u axis are fitted in
// order, each starting from its neighbour's result, so the tables vary smoothly. Lines run on
// all cores; the result does not depend on their number or order.

#include "EmbeddedBinary.h"
#include "correction/CorrectionFit.h"
#include "dsp/design/CorrectionAxes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
constexpr const char* symbol = "zelCorrectionTableValues";

struct Line
{
    CorrectionKind kind;
    int innerIndex; // the cell index of the axes inside u
};

struct SetValues
{
    CorrectionSetShape shape;
    std::vector<double> grids[3];
    double worstErrorDb = 0.0;
};

void fitLine(const Line& line, SetValues& set)
{
    const auto& shape = set.shape;
    const auto innerCells = shape.valuesPerGrid() / shape.axes[0].count;
    double coordinates[4] = {};
    auto rest = line.innerIndex;

    for (int axis = shape.numAxes - 1; axis >= 1; --axis)
    {
        coordinates[axis] = shape.axes[axis].at(rest % shape.axes[axis].count);
        rest /= shape.axes[axis].count;
    }

    CorrectionFactors previous;
    double worst = 0.0;

    for (int iu = 0; iu < shape.axes[0].count; ++iu)
    {
        coordinates[0] = shape.axes[0].at(iu);
        const auto factors =
            CorrectionFit::fit(line.kind, coordinates, iu == 0 ? nullptr : &previous);
        const auto cell = static_cast<size_t>(iu * innerCells + line.innerIndex);
        set.grids[0][cell] = factors.g0;
        set.grids[1][cell] = factors.g1;

        if (shape.numGrids > 2)
            set.grids[2][cell] = factors.g2;

        worst = std::max(worst, CorrectionFit::worstErrorDb(line.kind, coordinates, factors));
        previous = factors;
    }

    // Lines of one set may finish on several threads at once.
    static std::atomic<int> guard{0};
    while (guard.exchange(1) != 0)
        std::this_thread::yield();
    set.worstErrorDb = std::max(set.worstErrorDb, worst);
    guard.store(0);
}

const char* nameOf(CorrectionKind kind)
{
    static const char* names[] = {"band-pass", "notch",     "high-pass", "low-pass",
                                  "low-zero",  "high-zero", "general"};
    return names[static_cast<int>(kind)];
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: CorrectionTableFitter <tables.bin> <CorrectionTableData.cpp>\n";
        return 2;
    }

    const auto started = std::chrono::steady_clock::now();
    std::vector<SetValues> sets(numCorrectionKinds);
    std::vector<Line> lines;

    for (int k = 0; k < numCorrectionKinds; ++k)
    {
        const auto kind = static_cast<CorrectionKind>(k);
        auto& set = sets[static_cast<size_t>(k)];
        set.shape = getCorrectionSetShape(kind);

        for (int g = 0; g < set.shape.numGrids; ++g)
            set.grids[g].assign(static_cast<size_t>(set.shape.valuesPerGrid()), 0.0);

        for (int inner = 0; inner < set.shape.valuesPerGrid() / set.shape.axes[0].count; ++inner)
            lines.push_back({kind, inner});
    }

    std::atomic<size_t> nextLine{0};
    const auto worker = [&]
    {
        for (auto i = nextLine++; i < lines.size(); i = nextLine++)
            fitLine(lines[i], sets[static_cast<size_t>(lines[i].kind)]);
    };

    std::vector<std::thread> threads;

    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        threads.emplace_back(worker);

    for (auto& t : threads)
        t.join();

    std::vector<double> values;

    for (const auto& set : sets)
        for (int g = 0; g < set.shape.numGrids; ++g)
            values.insert(values.end(), set.grids[g].begin(), set.grids[g].end());

    if (values.size() != static_cast<size_t>(getNumCorrectionValues()))
    {
        std::cerr << "CorrectionTableFitter: wrong number of values\n";
        return 1;
    }

    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "Fitted " << values.size() << " correction values in " << seconds << " s;";

    for (int k = 0; k < numCorrectionKinds; ++k)
        std::cout << " " << nameOf(static_cast<CorrectionKind>(k)) << " within "
                  << sets[static_cast<size_t>(k)].worstErrorDb << " dB"
                  << (k + 1 < numCorrectionKinds ? "," : "\n");

    try
    {
        std::vector<uint8_t> bytes(values.size() * sizeof(double));
        std::memcpy(bytes.data(), values.data(), bytes.size());
        writeEmbeddedBinary(
            argv[1], argv[2], symbol, bytes,
            std::string("#include \"dsp/design/CorrectionTableData.h\"\n\n") +
                "extern \"C\" __attribute__((visibility(\"hidden\"))) const double " + symbol +
                "[];\n\n" + "const double* getCorrectionTableValues() noexcept\n{\n    return " +
                symbol + ";\n}\n");
    }
    catch (const std::exception& e)
    {
        std::cerr << "CorrectionTableFitter: " << e.what() << "\n";
        return 1;
    }

    return 0;
}
