#include "dsp/models/common/TableModel.h"

#include "dsp/models/common/TableParameter.h"

TableModel::TableModel(const ParameterDescriptor* table, int numRows, int kind) noexcept
    : rows(table), numTableRows(numRows), modelKind(kind)
{
}

float TableModel::setParameterNormalised(int index, bool queryOnly, float normalised) noexcept
{
    return setParameterThroughTable(*this, rows, numTableRows, index, queryOnly, normalised);
}

float TableModel::setParameter(int index, bool queryOnly, float value) noexcept
{
    float normalised = 0.0f;
    if (!clampToRow(rows, numTableRows, index, value, normalised))
        return -1.0f;

    if (!queryOnly)
        takeParameter(index, value, normalised);

    return normalised;
}

int TableModel::getInfo(EffectInfo& info) noexcept
{
    return describeModel(info, rows, numTableRows, reportedLatency(), modelKind);
}
