/*
 * Builds an engine from the stored option strings; an empty one leaves MpvEngine's default
 * standing.
 */
#include "MpvEngineMaker.h"

PlayerEngine *MpvEngineMaker::make() const
{
    MpvEngine::Options options;
    if (!m_audioOutput.isEmpty())
        options.audioOutput = m_audioOutput;
    if (!m_hardwareDecoding.isEmpty())
        options.hardwareDecoding = m_hardwareDecoding;
    return new MpvEngine(options);
}
