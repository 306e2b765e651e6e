#pragma once
// The kernel's uhid events (the records read from and written to /dev/uhid), held as bytes with
// named offsets. Every event is one fixed-size record: a 32-bit type, then the type's fields.
// What the kernel sends is checked before use: an event of an unknown type or with a length
// beyond its data field is refused, never acted on.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/result.h"

namespace rv57::uhid {

// Event types (the kernel's numbering).
enum class EventType : std::uint32_t {
    Destroy = 1,
    Start = 2,
    Stop = 3,
    Open = 4,
    Close = 5,
    Output = 6,
    GetReport = 9,
    GetReportReply = 10,
    Create2 = 11,
    Input2 = 12,
    SetReport = 13,
    SetReportReply = 14,
};

// Report types in get and set report requests and output events.
enum class ReportType : std::uint8_t { Feature = 0, Output = 1, Input = 2 };

inline constexpr std::uint16_t kBusUsb = 0x03;
inline constexpr std::size_t kDataMax = 4096;
inline constexpr std::size_t kDescriptorMax = 4096;

using Type = Field<std::uint32_t, 0>;
inline constexpr std::size_t kBody = Type::end;

// UHID_CREATE2: the device's identity and report descriptor.
namespace create2 {
using Name = Bytes<kBody, 128>;
using Phys = Bytes<Name::end, 64>;
using Uniq = Bytes<Phys::end, 64>;
using DescriptorSize = Field<std::uint16_t, Uniq::end>;
using Bus = Field<std::uint16_t, DescriptorSize::end>;
using Vendor = Field<std::uint32_t, Bus::end>;
using Product = Field<std::uint32_t, Vendor::end>;
using Version = Field<std::uint32_t, Product::end>;
using Country = Field<std::uint32_t, Version::end>;
using Descriptor = Bytes<Country::end, kDescriptorMax>;
}  // namespace create2

// The largest member fixes the size of every event, rounded up to 8 bytes (the kernel's union
// of members holds a 64-bit field).
inline constexpr std::size_t kEventSize = kBody + (create2::Descriptor::end - kBody + 7) / 8 * 8;
static_assert(kEventSize == 4380);
using Event = Record<kEventSize>;

// UHID_INPUT2: a report from the device.
namespace input2 {
using Size = Field<std::uint16_t, kBody>;
using Data = Bytes<Size::end, kDataMax>;
}  // namespace input2

// UHID_OUTPUT: a report the host wrote.
namespace output {
using Data = Bytes<kBody, kDataMax>;
using Size = Field<std::uint16_t, Data::end>;
using ReportType = Field<std::uint8_t, Size::end>;
}  // namespace output

// UHID_GET_REPORT and its reply.
namespace getreport {
using Id = Field<std::uint32_t, kBody>;
using ReportNumber = Field<std::uint8_t, Id::end>;
using ReportType = Field<std::uint8_t, ReportNumber::end>;
}  // namespace getreport
namespace getreply {
using Id = Field<std::uint32_t, kBody>;
using Error = Field<std::uint16_t, Id::end>;
using Size = Field<std::uint16_t, Error::end>;
using Data = Bytes<Size::end, kDataMax>;
}  // namespace getreply

// UHID_SET_REPORT and its reply.
namespace setreport {
using Id = Field<std::uint32_t, kBody>;
using ReportNumber = Field<std::uint8_t, Id::end>;
using ReportType = Field<std::uint8_t, ReportNumber::end>;
using Size = Field<std::uint16_t, ReportType::end>;
using Data = Bytes<Size::end, kDataMax>;
}  // namespace setreport
namespace setreply {
using Id = Field<std::uint32_t, kBody>;
using Error = Field<std::uint16_t, Id::end>;
}  // namespace setreply

static_assert(input2::Data::end <= kEventSize);
static_assert(output::ReportType::end <= kEventSize);
static_assert(getreply::Data::end <= kEventSize);
static_assert(setreport::Data::end <= kEventSize);

// One event from the kernel, checked.
struct KernelEvent {
    EventType type = EventType::Start;
    std::uint32_t requestId = 0;  // get and set report: echoed in the reply
    std::uint8_t reportNumber = 0;
    ReportType reportType = ReportType::Feature;
    std::vector<std::uint8_t> data;  // output and set report: the report, id byte first
};

// Fails, saying why, when `bytes` is not an event the kernel sends to a device's creator (a
// short read, an unknown type, a length beyond the data field, an unknown report type).
Result<KernelEvent> ParseKernelEvent(std::span<const std::uint8_t> bytes);

// The events written to the kernel. Nothing when a field does not fit (a descriptor or name
// too long, a report above the data field).
struct DeviceIdentity {
    std::string_view name;
    std::uint16_t bus = kBusUsb;
    std::uint32_t vendor = 0;
    std::uint32_t product = 0;
    std::uint32_t version = 0;
};
std::optional<Event> MakeCreate2(const DeviceIdentity& identity,
                                 std::span<const std::uint8_t> descriptor);
Event MakeDestroy();
std::optional<Event> MakeInput2(std::span<const std::uint8_t> report);
// `error` is 0 or an errno value; a failed reply carries no data.
std::optional<Event> MakeGetReportReply(std::uint32_t requestId, std::uint16_t error,
                                        std::span<const std::uint8_t> report);
Event MakeSetReportReply(std::uint32_t requestId, std::uint16_t error);

}  // namespace rv57::uhid
