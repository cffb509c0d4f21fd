/*
 * Answers questions about paths, devices and drives by passing them to the sys layer and copying
 * the results into the caller's variables. Functions that return unsigned hand back the sys result
 * code, while isCharacterDevice turns a failure into false. No state is kept between calls, so
 * their order does not matter. After a failure the date, attribute and space outputs keep the
 * caller's values, but fileSystemName empties its output.
 */
#include "foundation/os_services.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/volume.h"

#include <string>

unsigned pathDateTime(const Estring& path, uint16_t& date, uint16_t& time) {
    sys::FileStatus st;
    if (unsigned rc = sys::pathInfo(path.c_str(), st)) return rc;
    date = st.writeDate;
    time = st.writeTime;
    return sys::NO_ERROR;
}

unsigned pathAttributes(const Estring& path, uint32_t& attributes) {
    sys::FileStatus st;
    if (unsigned rc = sys::pathInfo(path.c_str(), st)) return rc;
    attributes = st.attributes;
    return sys::NO_ERROR;
}

unsigned setPathAttributes(const Estring& path, uint32_t attributes) {
    return sys::setPathAttributes(path.c_str(), attributes);
}

bool isCharacterDevice(const Estring& name) {
    sys::FileHandle h = 0;
    // Open-if-exists with fail-if-new means that the probe cannot create a file when the name does
    // not exist.
    if (sys::openFile(name.c_str(), sys::OPEN_ACTION_OPEN_IF_EXISTS | sys::OPEN_ACTION_FAIL_IF_NEW,
                      sys::OPEN_SHARE_DENYNONE | sys::OPEN_ACCESS_READONLY | sys::OPEN_FLAGS_NOINHERIT, h))
        return false;
    unsigned type = 0;
    // Only the low three bits are compared, so higher bits in the type do not affect the answer.
    bool device = sys::queryHandleType(h, type) == sys::NO_ERROR && (type & 7) == sys::HANDTYPE_DEVICE;
    sys::closeFile(h);
    return device;
}

unsigned driveSerialAndLabel(char letter, uint32_t& serial, Estring& label) {
    serial = 0;
    std::string fs;
    // Serves as a probe: the name is dropped, but a failure here ends the call with serial 0 and
    // the label untouched.
    if (unsigned rc = sys::fileSystemName(letter, fs)) return rc;
    uint32_t s = 0;
    unsigned rc = sys::volumeSerial(letter, s);
    // A remote drive reports serial 0 together with success, so 0 does not by itself mean failure.
    if (rc == sys::NO_ERROR && !sys::isRemoteDrive(letter)) serial = s;
    std::string text;
    unsigned lrc = sys::volumeLabel(letter, text);
    if (lrc == sys::ERROR_NO_VOLUME_LABEL) lrc = sys::NO_ERROR;  // the query works; there is no label
    if (lrc == sys::NO_ERROR) label = text.c_str();
    if (rc != sys::NO_ERROR) serial = 0;
    // The serial's error wins over the label's; the label may have been set even when an error is
    // returned.
    return rc ? rc : lrc;
}

unsigned volumeLabel(char letter, Estring& label) {
    std::string text;
    unsigned rc = sys::volumeLabel(letter, text);
    if (rc == sys::ERROR_NO_VOLUME_LABEL) {
        label = "";
        return sys::NO_ERROR;
    }
    if (rc == sys::NO_ERROR) label = text.c_str();
    return rc;
}

unsigned setVolumeLabel(char letter, const Estring& label) {
    // Longer labels are cut to 11 bytes without an error: "ABCDEFGHIJKL" is set as "ABCDEFGHIJK".
    return sys::setVolumeLabel(letter, std::string(label.c_str()).substr(0, 11));
}

unsigned fileSystemName(Estring& out, char letter) {
    std::string name;
    unsigned rc = sys::fileSystemName(letter, name);
    out = rc ? "" : name.c_str();
    return rc;
}

unsigned diskSpace(char letter, uint64_t& total, uint64_t& free, uint32_t& clusterSize) {
    sys::DiskSpace space;
    if (unsigned rc = sys::diskSpace(letter, space)) return rc;
    total = space.total;
    free = space.free;
    clusterSize = space.clusterSize;
    return sys::NO_ERROR;
}
