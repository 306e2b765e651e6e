/*
 * Translates between raw uhid records and the typed values the rest of the program uses.
 * Compile-time checks first tie the hand-written offsets to the kernel's header. ParseKernelEvent
 * then turns one incoming record into a KernelEvent, going through small helpers that bound
 * lengths and report types, and the Make functions build outgoing records. Nothing here does I/O
 * or keeps state between calls; a request and its reply are linked only by the request id that the
 * caller passes back.
 */
#include "emulator/uhidevent.h"

#include <linux/uhid.h>

#include <algorithm>
#include <cstddef>

namespace rv57::uhid {

// The layout above is the kernel's own: checked against its header here, where nothing else
// of that header is used.
static_assert(kEventSize == sizeof(uhid_event));
static_assert(kDataMax == UHID_DATA_MAX && kDescriptorMax == HID_MAX_DESCRIPTOR_SIZE);
static_assert(static_cast<std::uint32_t>(EventType::Create2) == UHID_CREATE2 &&
              static_cast<std::uint32_t>(EventType::Destroy) == UHID_DESTROY &&
              static_cast<std::uint32_t>(EventType::Output) == UHID_OUTPUT &&
              static_cast<std::uint32_t>(EventType::GetReport) == UHID_GET_REPORT &&
              static_cast<std::uint32_t>(EventType::GetReportReply) == UHID_GET_REPORT_REPLY &&
              static_cast<std::uint32_t>(EventType::Input2) == UHID_INPUT2 &&
              static_cast<std::uint32_t>(EventType::SetReport) == UHID_SET_REPORT &&
              static_cast<std::uint32_t>(EventType::SetReportReply) == UHID_SET_REPORT_REPLY);
// The member argument is a parenthesised pair, so "offsetof member" expands to a complete offsetof
// call. Offsets in the kernel's structs start at the union, hence the added offset of u: rd_size
// lies 256 bytes into its struct and DescriptorSize at 4 + 256 = 260. As each field starts where
// the previous one ends, a check on a later field also covers the total width of those before it.
#define RV57_UHID_AT(F, member) \
    static_assert(F::offset == offsetof(uhid_event, u) + offsetof member)
RV57_UHID_AT(create2::DescriptorSize, (uhid_create2_req, rd_size));
RV57_UHID_AT(create2::Bus, (uhid_create2_req, bus));
RV57_UHID_AT(create2::Version, (uhid_create2_req, version));
RV57_UHID_AT(create2::Descriptor, (uhid_create2_req, rd_data));
RV57_UHID_AT(input2::Data, (uhid_input2_req, data));
RV57_UHID_AT(output::Size, (uhid_output_req, size));
RV57_UHID_AT(output::ReportType, (uhid_output_req, rtype));
RV57_UHID_AT(getreport::ReportType, (uhid_get_report_req, rtype));
RV57_UHID_AT(getreply::Size, (uhid_get_report_reply_req, size));
RV57_UHID_AT(getreply::Data, (uhid_get_report_reply_req, data));
RV57_UHID_AT(setreport::Size, (uhid_set_report_req, size));
RV57_UHID_AT(setreport::Data, (uhid_set_report_req, data));
RV57_UHID_AT(setreply::Error, (uhid_set_report_reply_req, err));
#undef RV57_UHID_AT

namespace {

// Reads a length field and the data it counts; nothing when the length passes the field.
template <typename Size, typename Data>
std::optional<std::vector<std::uint8_t>> SizedData(std::span<const std::uint8_t> bytes) {
    // Reads without a bounds check, so the caller must have confirmed that the span is a whole
    // event.
    const auto size = LoadLE<typename Size::type>(bytes.data() + Size::offset);
    // A 16-bit length can claim up to 65535 bytes while the field holds 4096. Exactly 4096 passes,
    // 4097 is refused, and 0 gives an empty vector rather than nothing.
    if (size > Data::size) return std::nullopt;
    const auto* first = bytes.data() + Data::offset;
    return std::vector<std::uint8_t>(first, first + size);
}

// Relies on Input being the highest enumerator and on the values having no gaps: 0 to 2 convert, 3
// and above are refused.
std::optional<ReportType> ToReportType(std::uint8_t value) {
    if (value > static_cast<std::uint8_t>(ReportType::Input)) return std::nullopt;
    return static_cast<ReportType>(value);
}

template <typename R>
void CopyInto(Event& e, std::span<const std::uint8_t> from) {
    // Does not compare the sizes; each caller has to make sure the source fits the field before
    // calling.
    std::copy(from.begin(), from.end(), e.Span<R>().begin());
}

}  // namespace

Result<KernelEvent> ParseKernelEvent(std::span<const std::uint8_t> bytes) {
    auto fail = [](const char* reason) { return Error(ErrorKind::Invalid, reason); };
    // The kernel always hands over the whole record.
    if (bytes.size() != kEventSize) return fail("not a whole event");
    KernelEvent e;
    const auto type = LoadLE<std::uint32_t>(bytes.data() + Type::offset);
    // The enum has a fixed underlying type, so casting an unlisted number such as 7 is well
    // defined and ends in the default branch. So do the types that are only written to the kernel,
    // such as Create2.
    e.type = static_cast<EventType>(type);
    switch (e.type) {
        case EventType::Start:
        case EventType::Stop:
        case EventType::Open:
        case EventType::Close:
            return e;
        case EventType::Output: {
            // Here the data comes first and its length follows it, at offset 4100, the reverse of
            // the set report layout. The report number stays 0 for this event; the id is read from
            // the data.
            auto data = SizedData<output::Size, output::Data>(bytes);
            if (!data) return fail("an output report longer than the data field");
            const auto kind = ToReportType(bytes[output::ReportType::offset]);
            if (!kind) return fail("an unknown report type");
            e.reportType = *kind;
            e.data = std::move(*data);
            return e;
        }
        case EventType::GetReport: {
            // Kept so that the reply can carry the same id, which is how the kernel matches it to
            // the waiting request.
            e.requestId = LoadLE<std::uint32_t>(bytes.data() + getreport::Id::offset);
            e.reportNumber = bytes[getreport::ReportNumber::offset];
            const auto kind = ToReportType(bytes[getreport::ReportType::offset]);
            if (!kind) return fail("an unknown report type");
            e.reportType = *kind;
            return e;
        }
        case EventType::SetReport: {
            e.requestId = LoadLE<std::uint32_t>(bytes.data() + setreport::Id::offset);
            e.reportNumber = bytes[setreport::ReportNumber::offset];
            const auto kind = ToReportType(bytes[setreport::ReportType::offset]);
            if (!kind) return fail("an unknown report type");
            auto data = SizedData<setreport::Size, setreport::Data>(bytes);
            if (!data) return fail("a set report longer than the data field");
            e.reportType = *kind;
            e.data = std::move(*data);
            return e;
        }
        default:
            return fail("an event type the kernel does not send");
    }
}

// The longest name accepted is 127 bytes. An empty descriptor is refused as well as one above 4096
// bytes, which also keeps the 16-bit size below from being cut.
std::optional<Event> MakeCreate2(const DeviceIdentity& identity,
                                 std::span<const std::uint8_t> descriptor) {
    // The name is a C string: one byte stays for its end.
    if (descriptor.empty() || descriptor.size() > create2::Descriptor::size ||
        identity.name.size() >= create2::Name::size)
        return std::nullopt;
    Event e;
    e.Set<Type>(static_cast<std::uint32_t>(EventType::Create2));
    CopyInto<create2::Name>(e,
                            std::span(reinterpret_cast<const std::uint8_t*>(identity.name.data()),
                                      identity.name.size()));
    e.Set<create2::DescriptorSize>(static_cast<std::uint16_t>(descriptor.size()));
    e.Set<create2::Bus>(identity.bus);
    e.Set<create2::Vendor>(identity.vendor);
    e.Set<create2::Product>(identity.product);
    e.Set<create2::Version>(identity.version);
    CopyInto<create2::Descriptor>(e, descriptor);
    return e;
}

Event MakeDestroy() {
    Event e;
    e.Set<Type>(static_cast<std::uint32_t>(EventType::Destroy));
    return e;
}

// Accepts 1 to 4096 bytes. The size field tells the kernel how much of the data counts, because
// the record itself has the same length for every report.
std::optional<Event> MakeInput2(std::span<const std::uint8_t> report) {
    if (report.empty() || report.size() > input2::Data::size) return std::nullopt;
    Event e;
    e.Set<Type>(static_cast<std::uint32_t>(EventType::Input2));
    e.Set<input2::Size>(static_cast<std::uint16_t>(report.size()));
    CopyInto<input2::Data>(e, report);
    return e;
}

std::optional<Event> MakeGetReportReply(std::uint32_t requestId, std::uint16_t error,
                                        std::span<const std::uint8_t> report) {
    // Checked before the error code is looked at, so an oversized report yields nothing even for a
    // failed reply. An empty report is allowed.
    if (report.size() > getreply::Data::size) return std::nullopt;
    Event e;
    e.Set<Type>(static_cast<std::uint32_t>(EventType::GetReportReply));
    e.Set<getreply::Id>(requestId);
    e.Set<getreply::Error>(error);
    // On failure the size and data fields are left unset, whatever report the caller passed.
    if (error == 0) {
        e.Set<getreply::Size>(static_cast<std::uint16_t>(report.size()));
        CopyInto<getreply::Data>(e, report);
    }
    return e;
}

// Has no variable-length part that could fail to fit, so unlike the get report reply it returns an
// event directly.
Event MakeSetReportReply(std::uint32_t requestId, std::uint16_t error) {
    Event e;
    e.Set<Type>(static_cast<std::uint32_t>(EventType::SetReportReply));
    e.Set<setreply::Id>(requestId);
    e.Set<setreply::Error>(error);
    return e;
}

}  // namespace rv57::uhid
