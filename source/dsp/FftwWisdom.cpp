#include "FftwWisdom.h"

#include "FftwWisdomData.h"

#include <fftw3.h>

#include <string>

namespace vexil
{
bool importFftwWisdom()
{
    // FFTW reads a C string; the embedded bytes carry no terminator.
    const std::string wisdom (FftwWisdomData::fftwwisdom_txt, (size_t) FftwWisdomData::fftwwisdom_txtSize);
    return fftwf_import_wisdom_from_string (wisdom.c_str()) != 0;
}
} // namespace vexil
