// The reference AVI played through DirectShow, as a player builds the graph:
// the AVI's video stream, the system's AVI Decompressor (which drives the
// codec the host registered, through ICDecompress) and a renderer whose input
// takes one YUV subtype only. The decompressor has to find that subtype
// through the codec's format queries; every frame must then arrive once, in
// order, as the colour library converts the frame the host served, and the
// graph must report its completion.
//
// The stream comes from the file source and the AVI Splitter, as on Windows,
// or from a source filter of this test that reads the AVI's chunks through
// AVIFile and sends them as the splitter would. Wine's AVI Splitter is
// GStreamer's avidemux, which passes only the FOURCCs GStreamer knows; under
// Wine the splitter rows are skipped for that, and the AVIFile rows still put
// the decompressor, the codec and the exchange to work.
#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <dshow.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "colour_settings.h"
#include "output_format.h"
#include "serving_host.h"
#include "test_support.h"
#include "time_scale.h"

namespace {

// The run's frame size and frame count: the host writes the reference AVI with them, the sink
// accepts only this width and height, and the test expects exactly kFrames samples, and kFrames
// chunks from the AVIFile feed.
constexpr int kWidth = 64, kHeight = 48, kFrames = 30;
// Handed to the host as the project's test-frame setting; it reaches the expected images through
// ServedTestProject.
constexpr int kTestFramesId = 7;

// Owns one reference to a COM object.
template <class T>
class Com {
 public:
  // Holds nothing until out() or outVoid() is written through.
  Com() = default;
  ~Com() { reset(); }
  Com(const Com &) = delete;
  Com &operator=(const Com &) = delete;
  T *get() const { return p_; }
  T *operator->() const { return p_; }
  // Releases any held object before handing out the slot, so a Com reused for a second query gives
  // up its first reference; writing through it, as `*filter.out() = source` does, adopts a
  // reference the caller already owns.
  T **out() {
    reset();
    return &p_;
  }
  // For calls such as CoCreateInstance and QueryInterface that write through a void pointer.
  void **outVoid() { return reinterpret_cast<void **>(out()); }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T *p_ = nullptr;
};

// Frees only what a type owns, not the AM_MEDIA_TYPE itself; types handed out by an enumerator
// also need CoTaskMemFree on the struct. The fields are nulled, so a second call frees and
// releases nothing more.
void FreeMediaTypeFields(AM_MEDIA_TYPE &type) {
  CoTaskMemFree(type.pbFormat);
  type.pbFormat = nullptr;
  type.cbFormat = 0;
  if (type.pUnk) type.pUnk->Release();
  type.pUnk = nullptr;
}

// Deep copy: the struct is copied whole, then `to` gets its own format block and its own pUnk
// reference, so each side can later be freed with FreeMediaTypeFields.
HRESULT CopyMediaTypeFields(AM_MEDIA_TYPE *to, const AM_MEDIA_TYPE &from) {
  *to = from;
  // Cleared first, so a type with cbFormat 0 leaves a null block instead of sharing the source's
  // pointer.
  to->pbFormat = nullptr;
  if (from.cbFormat) {
    to->pbFormat = static_cast<BYTE *>(CoTaskMemAlloc(from.cbFormat));
    if (!to->pbFormat) return E_OUTOFMEMORY;
    std::memcpy(to->pbFormat, from.pbFormat, from.cbFormat);
  }
  if (to->pUnk) to->pUnk->AddRef();
  return S_OK;
}

// A video media type of a VIDEOINFOHEADER holding `header`.
AM_MEDIA_TYPE VideoType(const GUID &subtype, const BITMAPINFOHEADER &header,
                        REFERENCE_TIME frameTime) {
  // Zeroed, so the fields not set below (temporal compression, pUnk) are zero or null.
  AM_MEDIA_TYPE type = {};
  type.majortype = MEDIATYPE_Video;
  type.subtype = subtype;
  // A zero biSizeImage marks the samples as variable in size; the sink's wanted type always states
  // FormatImageBytes here.
  type.bFixedSizeSamples = header.biSizeImage != 0;
  type.lSampleSize = header.biSizeImage;
  type.formattype = FORMAT_VideoInfo;
  type.cbFormat = sizeof(VIDEOINFOHEADER);
  type.pbFormat = static_cast<BYTE *>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
  // Built on the stack and copied in whole, so rcSource, rcTarget and the bit rates stay zero.
  VIDEOINFOHEADER info = {};
  info.AvgTimePerFrame = frameTime;
  info.bmiHeader = header;
  std::memcpy(type.pbFormat, &info, sizeof info);
  return type;
}

// The video subtype of a FOURCC: the FOURCC followed by a fixed tail.
GUID FourCcSubtype(DWORD fourcc) {
  // DirectShow's FOURCC subtypes share the tail of YUY2's GUID, so copying that GUID and replacing
  // Data1 yields the subtype of any FOURCC.
  GUID subtype = MEDIASUBTYPE_YUY2;
  subtype.Data1 = fourcc;
  return subtype;
}

std::string SubtypeName(const GUID &subtype) {
  // A GUID that equals its own Data1 put on the FOURCC tail is a FOURCC subtype, so its name is
  // Data1's four bytes, low byte first; MEDIASUBTYPE_YUY2 gives "YUY2".
  if (subtype == FourCcSubtype(subtype.Data1)) {
    const char letters[5] = {char(subtype.Data1), char(subtype.Data1 >> 8),
                             char(subtype.Data1 >> 16), char(subtype.Data1 >> 24), 0};
    return letters;
  }
  // The RGB subtypes do not fit the FOURCC tail, so they are named one by one.
  if (subtype == MEDIASUBTYPE_RGB24) return "RGB24";
  if (subtype == MEDIASUBTYPE_RGB32) return "RGB32";
  if (subtype == MEDIASUBTYPE_RGB565) return "RGB565";
  if (subtype == MEDIASUBTYPE_RGB555) return "RGB555";
  if (subtype == MEDIASUBTYPE_RGB8) return "RGB8";
  // Any other subtype is printed in braced GUID form, 38 characters plus the terminator, which
  // fits 40.
  wchar_t text[40] = {};
  StringFromGUID2(subtype, text, 40);
  char narrow[40] = {};
  WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
  return narrow;
}

std::string Hex(HRESULT result) {
  char text[16];
  // "0x" and eight hex digits make ten characters, well inside the 16-byte buffer.
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(result));
  return text;
}

// An enumerator over one item (a filter's pin, or a pin's media type).
template <class Interface, class Item>
class OneItemEnumerator final : public Interface {
 public:
  using Make = HRESULT (*)(const void *source, Item *item);
  // source_ is a raw pointer into the owner (a pin's offered type, or the pin itself), so the
  // owner is AddRef'd for the enumerator's lifetime. position_ is 0 before the one item is given
  // and 1 after.
  OneItemEnumerator(REFIID iid, Make make, const void *source, IUnknown *owner, ULONG position = 0)
      : iid_(iid), make_(make), source_(source), owner_(owner), position_(position) {
    owner_->AddRef();
  }
  ~OneItemEnumerator() { owner_->Release(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    if (iid == IID_IUnknown || iid == iid_) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (!left) delete this;
    return left;
  }
  // Only the first call with a nonzero count at position 0 produces the item; later calls give
  // none. Next(1) returns S_OK and then S_FALSE, which is how the loops in FindPin and the test
  // end. Next(2) gives one item and S_FALSE; Next(0) gives none and S_OK.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, Item *items, ULONG *fetched) override {
    ULONG given = 0;
    if (count && position_ == 0) {
      const HRESULT result = make_(source_, items);
      // A failed make leaves position_ at 0, so a retry can still produce the item.
      if (FAILED(result)) return result;
      position_ = 1;
      given = 1;
    }
    if (fetched) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  // The position is clamped to 1: from 0, Skip(1) returns S_OK, while Skip(2) leaves position 1
  // and returns S_FALSE.
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    const ULONG end = position_ + count;
    position_ = end > 1 ? 1 : end;
    return end <= 1 ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(Interface **out) override {
    *out = new OneItemEnumerator(iid_, make_, source_, owner_, position_);
    return S_OK;
  }

 private:
  const IID iid_;
  const Make make_;
  const void *const source_;
  IUnknown *const owner_;
  ULONG position_;
  // Starts at 1, for the reference its creator hands out.
  std::atomic<ULONG> references_{1};
};

// What a pin of either direction does alike: its connection, its name, and
// the one media type it offers. Its references are its filter's.
class PinBase : public IPin {
 public:
  // A pin is a member of its filter, not a separate allocation: its AddRef and Release forward to
  // the filter, and offer_ must point into that filter so it lives as long as the pin.
  PinBase(IBaseFilter *filter, PIN_DIRECTION direction, const wchar_t *name,
          const AM_MEDIA_TYPE *offer)
      : filter_(filter), direction_(direction), name_(name), offer_(offer) {}
  // Releases the peer and the connection type if the pin is still connected when destroyed.
  virtual ~PinBase() { Disconnect(); }

  ULONG STDMETHODCALLTYPE AddRef() override { return filter_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return filter_->Release(); }

  // Returns S_FALSE when unconnected. disconnected() runs while peer_ is still set, so a subclass
  // can drop state tied to the connection; the source's output pin drops its allocator and input
  // pin there.
  HRESULT STDMETHODCALLTYPE Disconnect() override {
    if (!peer_) return S_FALSE;
    disconnected();
    peer_->Release();
    peer_ = nullptr;
    FreeMediaTypeFields(type_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin **pin) override {
    *pin = peer_;
    if (!peer_) return VFW_E_NOT_CONNECTED;
    peer_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE *type) override {
    if (!peer_) {
      std::memset(type, 0, sizeof *type);
      return VFW_E_NOT_CONNECTED;
    }
    // The caller owns the copy and frees it with FreeMediaTypeFields, as the test does after
    // checking the subtype.
    return CopyMediaTypeFields(type, type_);
  }
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO *info) override {
    info->pFilter = filter_;
    // PIN_INFO carries a filter reference, which the caller must release.
    filter_->AddRef();
    info->dir = direction_;
    std::wcscpy(info->achName, name_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION *direction) override {
    *direction = direction_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR *id) override {
    *id = static_cast<LPWSTR>(CoTaskMemAlloc((std::wcslen(name_) + 1) * sizeof(wchar_t)));
    if (!*id) return E_OUTOFMEMORY;
    std::wcscpy(*id, name_);
    return S_OK;
  }
  // Every type enumerated is a new CoTaskMemAlloc'd deep copy of offer_; the caller frees its
  // fields and then the struct. The enumerator's owner is this pin, so the filter is what stays
  // alive.
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes **out) override {
    *out = new OneItemEnumerator<IEnumMediaTypes, AM_MEDIA_TYPE *>(
        IID_IEnumMediaTypes,
        [](const void *source, AM_MEDIA_TYPE **type) -> HRESULT {
          *type = static_cast<AM_MEDIA_TYPE *>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
          if (!*type) return E_OUTOFMEMORY;
          return CopyMediaTypeFields(*type, *static_cast<const AM_MEDIA_TYPE *>(source));
        },
        offer_, static_cast<IPin *>(this));
    return S_OK;
  }
  // Reports no internal pin connections.
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin **, ULONG *) override {
    return E_NOTIMPL;
  }
  // Segment information is accepted and ignored.
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override {
    return S_OK;
  }

  const wchar_t *name() const { return name_; }

 protected:
  // The type is copied before the peer is taken, so a failed copy leaves the pin unconnected. The
  // peer gets its own reference, which Disconnect releases.
  HRESULT connected(IPin *peer, const AM_MEDIA_TYPE &type) {
    const HRESULT copied = CopyMediaTypeFields(&type_, type);
    if (FAILED(copied)) return copied;
    peer_ = peer;
    peer_->AddRef();
    return S_OK;
  }
  // Hook for subclasses, called from Disconnect before the peer is released.
  virtual void disconnected() {}

  IBaseFilter *const filter_;
  // Set only by connected() and cleared by Disconnect; a non-null peer_ is what marks the pin as
  // connected.
  IPin *peer_ = nullptr;
  AM_MEDIA_TYPE type_ = {};

 private:
  const PIN_DIRECTION direction_;
  const wchar_t *const name_;
  // Borrowed: points at a member of the owning filter.
  const AM_MEDIA_TYPE *const offer_;
};

// What a filter of one pin does alike: its state, its clock, its graph.
class FilterBase : public IBaseFilter {
 public:
  virtual ~FilterBase() {
    if (clock_) clock_->Release();
  }
  // The filter's own interfaces all answer with its IBaseFilter pointer, and otherInterface lets a
  // subclass add more (the sink adds IAMFilterMiscFlags). Every success AddRefs before returning.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    if (iid == IID_IUnknown || iid == IID_IPersist || iid == IID_IMediaFilter ||
        iid == IID_IBaseFilter)
      *out = static_cast<IBaseFilter *>(this);
    else if (!(*out = otherInterface(iid)))
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID *id) override {
    // Of no registered class: the graph never creates one itself.
    *id = GUID{0x6f3e1b52, 0x9a0d, 0x4c6e, {0x8e, 0x41, 0x2d, 0x7a, 0x5c, 0x90, 0x13, 0xb8}};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE *state) override {
    *state = state_;
    return S_OK;
  }
  // The new clock is AddRef'd before the old one is released, so setting the same clock again is
  // harmless. clockSet_ records that the graph called at all, so clockCleared can tell "set to
  // none" apart from "never set".
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock *clock) override {
    if (clock) clock->AddRef();
    if (clock_) clock_->Release();
    clock_ = clock;
    clockSet_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock **clock) override {
    *clock = clock_;
    if (clock_) clock_->AddRef();
    return S_OK;
  }
  // The enumerator yields this filter's single pin, AddRef'd for the caller, and keeps the filter
  // alive while it exists.
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins **out) override {
    *out = new OneItemEnumerator<IEnumPins, IPin *>(
        IID_IEnumPins,
        [](const void *source, IPin **pin) -> HRESULT {
          *pin = static_cast<IPin *>(const_cast<void *>(source));
          (*pin)->AddRef();
          return S_OK;
        },
        static_cast<IPin *>(pin()), static_cast<IBaseFilter *>(this));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin **out) override {
    // A pin's id is its name, as QueryId gives it, so "In" or "Out" finds the one pin.
    if (std::wcscmp(id, pin()->name()) != 0) {
      *out = nullptr;
      return VFW_E_NOT_FOUND;
    }
    *out = pin();
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO *info) override {
    std::memset(info, 0, sizeof *info);
    // The filter is named after its pin; pGraph comes with a reference the caller must release.
    std::wcscpy(info->achName, pin()->name());
    info->pGraph = graph_;
    if (graph_) graph_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph *graph, LPCWSTR) override {
    // A filter holds its graph without a reference, or neither would end.
    graph_ = graph;
    // Cleared first, so leaving the graph (a null graph) also drops the event sink.
    events_ = nullptr;
    IMediaEventSink *events = nullptr;
    if (graph &&
        SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void **>(&events)))) {
      // Kept without a reference, like the graph itself; the pointer stays usable as long as the
      // graph that owns it exists.
      events_ = events;
      events->Release();
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR *) override { return E_NOTIMPL; }

  // Each filter built on this base has exactly one pin.
  virtual PinBase *pin() = 0;
  // True only once SetSyncSource has been called and the latest call set no clock; the test uses
  // it to check that the graph's SetSyncSource(nullptr) reached the sink.
  bool clockCleared() const { return clockSet_ && !clock_; }

 protected:
  // Subclasses return an interface pointer without AddRef; QueryInterface adds the reference.
  virtual void *otherInterface(REFIID) { return nullptr; }
  std::atomic<FILTER_STATE> state_{State_Stopped};
  IMediaEventSink *events_ = nullptr;

 private:
  std::atomic<ULONG> references_{1};
  IReferenceClock *clock_ = nullptr;
  bool clockSet_ = false;
  IFilterGraph *graph_ = nullptr;
};

// What the sink saw of one sample.
struct ReceivedSample {
  // A copy of the sample's actual data, so it outlives the allocator's buffer.
  std::vector<uint8_t> bytes;
  // Whether the sample carried a media type of its own, which DirectShow uses to signal a type
  // change.
  bool newMediaType = false;
};

// A renderer with one input pin that takes exactly one video subtype in a
// VIDEOINFOHEADER of the run's size, and keeps a copy of every sample. It
// lists every type an output pin offered it, taken or not.
class OnlySubtypeSink final : public FilterBase, public IAMFilterMiscFlags {
 public:
  // The OutputFormat is held by reference and must outlive the sink. wanted_ states the format's
  // bit count, compression and image size with a frame time of 0, and is the one type the input
  // pin offers.
  OnlySubtypeSink(const GUID &subtype, const OutputFormat &format, int32_t width, int32_t height)
      : format_(format), width_(width), height_(height), pin_(this) {
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = format.bitCount;
    header.biCompression = format.compression;
    header.biSizeImage = DWORD(FormatImageBytes(format, width, height));
    wanted_ = VideoType(subtype, header, 0);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    return FilterBase::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return FilterBase::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return FilterBase::Release(); }
  // The state is only recorded: the sink does no timing, and Receive accepts samples in any state.
  HRESULT STDMETHODCALLTYPE Stop() override {
    state_ = State_Stopped;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Pause() override {
    state_ = State_Paused;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override {
    state_ = State_Running;
    return S_OK;
  }
  // The graph waits for the completion of renderers only.
  ULONG STDMETHODCALLTYPE GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

  PinBase *pin() override { return &pin_; }
  const std::vector<ReceivedSample> &samples() const { return samples_; }
  const std::vector<GUID> &offered() const { return offered_; }
  int endsOfStream() const { return endsOfStream_; }

 private:
  // Private, so only the last Release deletes it. The pin is disconnected while the sink is still
  // whole, before wanted_ is freed.
  ~OnlySubtypeSink() {
    pin_.Disconnect();
    FreeMediaTypeFields(wanted_);
  }
  void *otherInterface(REFIID iid) override {
    return iid == IID_IAMFilterMiscFlags ? static_cast<IAMFilterMiscFlags *>(this) : nullptr;
  }

  // Compares the subtype, the format block's kind and size, and the header's compression, bit
  // count, width and height. biSizeImage and the frame time are not compared.
  bool takes(const AM_MEDIA_TYPE *type) const {
    if (type->majortype != MEDIATYPE_Video || type->subtype != wanted_.subtype ||
        type->formattype != FORMAT_VideoInfo || type->cbFormat < sizeof(VIDEOINFOHEADER) ||
        !type->pbFormat)
      return false;
    const BITMAPINFOHEADER &header = reinterpret_cast<VIDEOINFOHEADER *>(type->pbFormat)->bmiHeader;
    // The height must match exactly, so a top-down type of the same size (negative biHeight) is
    // refused.
    return header.biCompression == format_.compression && header.biBitCount == format_.bitCount &&
           header.biWidth == width_ && header.biHeight == height_;
  }

  class InputPin final : public PinBase, public IMemInputPin {
   public:
    explicit InputPin(OnlySubtypeSink *sink)
        : PinBase(sink, PINDIR_INPUT, L"In", &sink->wanted_), sink_(sink) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
      if (iid == IID_IUnknown || iid == IID_IPin)
        *out = static_cast<IPin *>(this);
      else if (iid == IID_IMemInputPin)
        *out = static_cast<IMemInputPin *>(this);
      else {
        *out = nullptr;
        return E_NOINTERFACE;
      }
      AddRef();
      return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return PinBase::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return PinBase::Release(); }

    // An input pin is connected to; it never connects.
    HRESULT STDMETHODCALLTYPE Connect(IPin *, const AM_MEDIA_TYPE *) override {
      return E_UNEXPECTED;
    }
    // Every subtype offered is recorded before the check, so the test can report what the
    // decompressor tried even when the connection fails. A second connection is refused while the
    // pin is connected.
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin *connector,
                                                const AM_MEDIA_TYPE *type) override {
      if (!connector || !type) return E_POINTER;
      if (peer_) return VFW_E_ALREADY_CONNECTED;
      sink_->offered_.push_back(type->subtype);
      if (!sink_->takes(type)) return VFW_E_TYPE_NOT_ACCEPTED;
      return connected(connector, *type);
    }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE *type) override {
      // Answers with the same rules as ReceiveConnection.
      return sink_->takes(type) ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE EndOfStream() override {
      {
        // Counted under the lock because it arrives on the upstream streaming thread.
        std::lock_guard<std::mutex> lock(sink_->lock_);
        ++sink_->endsOfStream_;
      }
      // EC_COMPLETE names this sink; since the sink is a renderer, the graph waits for it, and
      // WaitForCompletion returns once every renderer has sent it.
      if (sink_->events_)
        sink_->events_->Notify(EC_COMPLETE, S_OK, LONG_PTR(static_cast<IBaseFilter *>(sink_)));
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }

    // The upstream pin brings its own allocator.
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator **allocator) override {
      *allocator = nullptr;
      return VFW_E_NO_ALLOCATOR;
    }
    // Accepts whichever allocator upstream chose.
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator *, BOOL) override { return S_OK; }
    // Leaves the requirements unset, so the upstream pin applies its own minimums.
    HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES *) override {
      return E_NOTIMPL;
    }
    // The data is copied before returning, so the upstream allocator can reuse the buffer at once.
    // A negative actual length is taken as an empty sample.
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample *sample) override {
      ReceivedSample received;
      BYTE *data = nullptr;
      if (FAILED(sample->GetPointer(&data))) return E_POINTER;
      const long length = sample->GetActualDataLength();
      received.bytes.assign(data, data + (length > 0 ? length : 0));
      AM_MEDIA_TYPE *changed = nullptr;
      // GetMediaType returns S_OK only when the sample carries a type; that copy is freed at once,
      // and only the fact is kept.
      if (sample->GetMediaType(&changed) == S_OK && changed) {
        received.newMediaType = true;
        FreeMediaTypeFields(*changed);
        CoTaskMemFree(changed);
      }
      // Taken only around the append, so the copying above runs outside the lock.
      std::lock_guard<std::mutex> lock(sink_->lock_);
      sink_->samples_.push_back(std::move(received));
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample **samples, long count,
                                              long *processed) override {
      long done = 0;
      HRESULT result = S_OK;
      while (done < count && (result = Receive(samples[done])) == S_OK) ++done;
      *processed = done;
      return result;
    }
    // S_FALSE: Receive never blocks.
    HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_FALSE; }

   private:
    OnlySubtypeSink *const sink_;
  };

  const OutputFormat &format_;
  const int32_t width_, height_;
  AM_MEDIA_TYPE wanted_ = {};
  InputPin pin_;
  // Guards samples_ and endsOfStream_, which are written on the streaming thread; offered_ is
  // filled during connection on the test's thread.
  std::mutex lock_;
  std::vector<ReceivedSample> samples_;
  std::vector<GUID> offered_;
  int endsOfStream_ = 0;
};

// The video stream of an AVI as its splitter sends it: the stream's format as
// a VIDEOINFOHEADER type of the FOURCC's subtype, then each chunk as a key
// frame sample stamped with its time, then the end of the stream. It reads
// the chunks through AVIFile and sends them from a thread of its own once
// running.
class AviChunkSource final : public FilterBase {
 public:
  // Empty chunks() when the file has no video stream AVIFile can read.
  explicit AviChunkSource(const std::string &path) : pin_(this) {
    // AVIFileInit and AVIFileExit bracket the reads. Every chunk is copied into memory, so the
    // stream is released before the graph ever runs.
    AVIFileInit();
    PAVISTREAM stream = nullptr;
    if (AVIStreamOpenFromFileA(&stream, path.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr) == 0) {
      // The whole format, its size first; the media type carries its header,
      // which states the stream by its shape.
      LONG size = 0;
      // A first call with no buffer asks only for the format's size.
      AVIStreamReadFormat(stream, 0, nullptr, &size);
      // At least one BITMAPINFOHEADER long, so the copy below stays inside the vector even when
      // the stored format is shorter.
      std::vector<uint8_t> format(size_t(std::max<LONG>(size, sizeof(BITMAPINFOHEADER))));
      const bool readable = AVIStreamReadFormat(stream, 0, format.data(), &size) == 0;
      BITMAPINFOHEADER header = {};
      std::memcpy(&header, format.data(), sizeof header);
      // Only the plain header goes into the VIDEOINFOHEADER, so its size is set to match and any
      // bytes after the header are dropped.
      header.biSize = sizeof header;
      AVISTREAMINFOA info = {};
      // A zero rate would divide by zero below; then nothing is read, chunks_ stays empty, and
      // AddVideoStream's assertion reports it.
      if (readable && AVIStreamInfoA(stream, &info, sizeof info) == 0 && info.dwRate) {
        // Frame time in 100 ns units, multiplied before dividing to keep the precision: with
        // dwScale 1 and dwRate 30, 10000000 * 1 / 30 = 333333.
        frameTime_ = REFERENCE_TIME(10000000) * info.dwScale / info.dwRate;
        type_ = VideoType(FourCcSubtype(header.biCompression), header, frameTime_);
        for (LONG frame = 0; frame < AVIStreamLength(stream); ++frame) {
          LONG bytes = 0;
          // The first read asks only for the chunk's size and the second fills the buffer; an
          // empty chunk gives an empty vector.
          AVIStreamRead(stream, frame, 1, nullptr, 0, &bytes, nullptr);
          std::vector<uint8_t> chunk(size_t(bytes > 0 ? bytes : 0));
          AVIStreamRead(stream, frame, 1, chunk.data(), bytes, nullptr, nullptr);
          chunks_.push_back(std::move(chunk));
        }
      }
      AVIStreamRelease(stream);
    }
    AVIFileExit();
  }

  // stopping_ is set before the decommit, so a sender woken by the failing GetBuffer, or one
  // between frames, ends its loop without sending EndOfStream. The thread is joined, so no sample
  // is in flight once Stop returns.
  HRESULT STDMETHODCALLTYPE Stop() override {
    state_ = State_Stopped;
    stopping_ = true;
    if (allocator_) allocator_->Decommit();  // frees a sender waiting for a buffer
    if (sender_) {
      WaitForSingleObject(sender_, INFINITE);
      CloseHandle(sender_);
      sender_ = nullptr;
    }
    return S_OK;
  }
  // The allocator is committed only when leaving Stopped, so GetBuffer has buffers when sending
  // starts; pausing while paused or running does not commit again.
  HRESULT STDMETHODCALLTYPE Pause() override {
    if (state_ == State_Stopped && allocator_) {
      const HRESULT committed = allocator_->Commit();
      if (FAILED(committed)) return committed;
    }
    state_ = State_Paused;
    return S_OK;
  }
  // Leaving Stopped goes through Pause, which commits the allocator. The sender starts only when
  // the pin is connected and no sender exists yet, so a second Run starts no second thread.
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override {
    if (state_ == State_Stopped) {
      const HRESULT paused = Pause();
      if (FAILED(paused)) return paused;
    }
    state_ = State_Running;
    if (!sender_ && input_) {
      // Reset before the thread starts, so a source that was stopped once can run again.
      stopping_ = false;
      sender_ = CreateThread(nullptr, 0, Send, this, 0, nullptr);
      if (!sender_) return E_FAIL;
    }
    return S_OK;
  }

  PinBase *pin() override { return &pin_; }
  const std::vector<std::vector<uint8_t>> &chunks() const { return chunks_; }
  // The first failure the downstream pin answered a sample with.
  HRESULT sendResult() const { return sendResult_; }

 private:
  ~AviChunkSource() {
    Stop();
    pin_.Disconnect();
    FreeMediaTypeFields(type_);
  }

  static DWORD WINAPI Send(void *self) {
    AviChunkSource &source = *static_cast<AviChunkSource *>(self);
    // Ends at the last chunk or when Stop sets stopping_, which is checked before each frame.
    for (size_t frame = 0; frame < source.chunks_.size() && !source.stopping_; ++frame) {
      IMediaSample *sample = nullptr;
      // Blocks until a buffer is free; it fails once Stop decommits the allocator.
      HRESULT result = source.allocator_->GetBuffer(&sample, nullptr, nullptr, 0);
      if (SUCCEEDED(result)) {
        const std::vector<uint8_t> &chunk = source.chunks_[frame];
        BYTE *data = nullptr;
        sample->GetPointer(&data);
        // The buffers hold at least the largest chunk, as negotiateAllocator sized them.
        std::memcpy(data, chunk.data(), chunk.size());
        sample->SetActualDataLength(long(chunk.size()));
        // Stamps follow the frame index; with frameTime_ 333333, frame 2 runs from 666666 to
        // 999999.
        REFERENCE_TIME start = source.frameTime_ * REFERENCE_TIME(frame);
        REFERENCE_TIME end = start + source.frameTime_;
        sample->SetTime(&start, &end);
        // Every chunk is sent as a key frame.
        sample->SetSyncPoint(TRUE);
        result = source.input_->Receive(sample);
        sample->Release();
      }
      // Any answer other than S_OK, S_FALSE included, ends the sending and is recorded for
      // sendResult().
      if (result != S_OK) {
        source.sendResult_ = result;
        return 0;
      }
    }
    // EndOfStream goes to the peer's IPin, not to its IMemInputPin, and only when all chunks were
    // sent without a stop.
    if (!source.stopping_) source.pin_.peer()->EndOfStream();
    return 0;
  }

  class OutputPin final : public PinBase {
   public:
    explicit OutputPin(AviChunkSource *source)
        : PinBase(source, PINDIR_OUTPUT, L"Out", &source->type_), source_(source) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
      if (iid == IID_IUnknown || iid == IID_IPin) {
        *out = static_cast<IPin *>(this);
        AddRef();
        return S_OK;
      }
      *out = nullptr;
      return E_NOINTERFACE;
    }

    // The stream's one type, then buffers for its largest chunk.
    HRESULT STDMETHODCALLTYPE Connect(IPin *receiver, const AM_MEDIA_TYPE *type) override {
      if (!receiver) return E_POINTER;
      if (peer_) return VFW_E_ALREADY_CONNECTED;
      const AM_MEDIA_TYPE &ours = source_->type_;
      if (type && type->majortype != GUID_NULL &&
          (type->majortype != ours.majortype || type->subtype != ours.subtype))
        return VFW_E_TYPE_NOT_ACCEPTED;
      HRESULT result = receiver->ReceiveConnection(this, &ours);
      if (FAILED(result)) return result;
      result = connected(receiver, ours);
      if (SUCCEEDED(result)) result = negotiateAllocator();
      if (FAILED(result)) {
        receiver->Disconnect();
        Disconnect();
      }
      return result;
    }
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin *, const AM_MEDIA_TYPE *) override {
      return E_UNEXPECTED;
    }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE *type) override {
      // Only the subtype is compared.
      return type->subtype == source_->type_.subtype ? S_OK : S_FALSE;
    }
    // An output pin receives no stream notifications from downstream.
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return E_UNEXPECTED; }

    IPin *peer() const { return peer_; }

   private:
    // Keeps a reference to the peer's IMemInputPin for sending, released in disconnected(). The
    // peer's allocator is used if it offers one; otherwise a standard memory allocator is created.
    HRESULT negotiateAllocator() {
      IMemInputPin *input = nullptr;
      HRESULT result = peer_->QueryInterface(IID_IMemInputPin, reinterpret_cast<void **>(&input));
      if (FAILED(result)) return result;
      source_->input_ = input;
      IMemAllocator *allocator = nullptr;
      if (FAILED(input->GetAllocator(&allocator))) {
        result = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IMemAllocator, reinterpret_cast<void **>(&allocator));
        if (FAILED(result)) return result;
      }
      source_->allocator_ = allocator;
      ALLOCATOR_PROPERTIES wanted = {}, actual = {};
      input->GetAllocatorRequirements(&wanted);
      // At least two buffers, an alignment of at least 1, and buffers at least as large as the
      // largest chunk: chunks of 900 and 1200 bytes give a 1200-byte cbBuffer.
      wanted.cBuffers = wanted.cBuffers > 2 ? wanted.cBuffers : 2;
      wanted.cbAlign = wanted.cbAlign > 1 ? wanted.cbAlign : 1;
      for (const std::vector<uint8_t> &chunk : source_->chunks_)
        if (long(chunk.size()) > wanted.cbBuffer) wanted.cbBuffer = long(chunk.size());
      result = allocator->SetProperties(&wanted, &actual);
      if (FAILED(result)) return result;
      // FALSE: downstream may write into the samples it receives.
      return input->NotifyAllocator(allocator, FALSE);
    }
    // Runs from Disconnect, so the allocator and input pin are released with the connection.
    void disconnected() override {
      if (source_->allocator_) source_->allocator_->Release();
      source_->allocator_ = nullptr;
      if (source_->input_) source_->input_->Release();
      source_->input_ = nullptr;
    }

    AviChunkSource *const source_;
  };

  // Declared before pin_, whose offer points at it.
  AM_MEDIA_TYPE type_ = {};
  REFERENCE_TIME frameTime_ = 0;
  std::vector<std::vector<uint8_t>> chunks_;
  OutputPin pin_;
  IMemInputPin *input_ = nullptr;
  IMemAllocator *allocator_ = nullptr;
  HANDLE sender_ = nullptr;
  // Shared between the graph's calling thread and the sender thread, hence atomic.
  std::atomic<bool> stopping_{false};
  std::atomic<HRESULT> sendResult_{S_OK};
};

// The pin of `filter` in `direction`; for an output, the first whose first
// offered type is of `majortype`, with the reason when there is none.
HRESULT FindPin(IBaseFilter *filter, PIN_DIRECTION direction, IPin **out,
                const GUID &majortype = GUID_NULL, std::string *why = nullptr) {
  *out = nullptr;
  Com<IEnumPins> pins;
  HRESULT result = filter->EnumPins(pins.out());
  if (FAILED(result)) return result;
  IPin *pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION its = PINDIR_INPUT;
    pin->QueryDirection(&its);
    bool fits = its == direction;
    if (fits && majortype != GUID_NULL) {
      Com<IEnumMediaTypes> types;
      AM_MEDIA_TYPE *type = nullptr;
      result = pin->EnumMediaTypes(types.out());
      if (SUCCEEDED(result)) result = types->Next(1, &type, nullptr);
      // Anything but S_OK (S_FALSE when no type is offered) fails the match, and the type is then
      // never read.
      fits = result == S_OK && type->majortype == majortype;
      if (result == S_OK) {
        FreeMediaTypeFields(*type);
        CoTaskMemFree(type);
      }
      // Each output pin checked adds its type query's result, which the caller shows when no pin
      // fits.
      if (why) *why += " an output pin without a video type (" + Hex(result) + ");";
    }
    if (fits) {
      *out = pin;
      return S_OK;
    }
    pin->Release();
  }
  return VFW_E_NOT_FOUND;
}

std::wstring Wide(const std::string &text) {
  // One wide character per input byte plus the terminator is enough: a code-page conversion never
  // yields more UTF-16 units than input bytes.
  std::wstring wide(text.size() + 1, L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], int(wide.size()));
  // The returned count includes the terminator, so one is dropped; a failed conversion gives an
  // empty string.
  wide.resize(n > 0 ? size_t(n - 1) : 0);
  return wide;
}

bool UnderWine() {
  // Wine's ntdll exports wine_get_version, which Windows' ntdll does not.
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

enum class Feed { kAviSplitter, kAviFileChunks };

struct PlaybackCase {
  const char *name;
  Feed feed;
  const GUID *subtype;
  FormatId format;
};

// Each sink subtype is run with both feeds; the names become the test names.
const PlaybackCase kCases[] = {
    {"AviSplitterToYuy2", Feed::kAviSplitter, &MEDIASUBTYPE_YUY2, FormatId::kYuy2},
    {"AviSplitterToNv12", Feed::kAviSplitter, &MEDIASUBTYPE_NV12, FormatId::kNv12},
    {"AviSplitterToYv12", Feed::kAviSplitter, &MEDIASUBTYPE_YV12, FormatId::kYv12},
    {"AviFileChunksToYuy2", Feed::kAviFileChunks, &MEDIASUBTYPE_YUY2, FormatId::kYuy2},
    {"AviFileChunksToNv12", Feed::kAviFileChunks, &MEDIASUBTYPE_NV12, FormatId::kNv12},
    {"AviFileChunksToYv12", Feed::kAviFileChunks, &MEDIASUBTYPE_YV12, FormatId::kYv12},
};

class DirectShowPlayback : public testing::TestWithParam<PlaybackCase> {
 protected:
  // COM is set up for each test and torn down in TearDown, after all the test's COM objects are
  // released.
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
  void TearDown() override { CoUninitialize(); }

  // Adds the file's video stream to `graph`: its pin in `video`.
  void AddVideoStream(IGraphBuilder *graph, Feed feed, const std::string &avi, IPin **video) {
    if (feed == Feed::kAviFileChunks) {
      AviChunkSource *source = new AviChunkSource(avi);
      Com<IBaseFilter> filter;
      *filter.out() = source;
      ASSERT_EQ(source->chunks().size(), size_t(kFrames)) << "AVIFile read no video stream";
      ASSERT_EQ(graph->AddFilter(filter.get(), L"AVI chunks"), S_OK);
      *video = source->pin();
      (*video)->AddRef();
      return;
    }
    Com<IBaseFilter> source, splitter;
    // The graph picks the file source for the path, which it needs as a wide string.
    ASSERT_EQ(graph->AddSourceFilter(Wide(avi).c_str(), L"Reference AVI", source.out()), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               splitter.outVoid()),
              S_OK);
    ASSERT_EQ(graph->AddFilter(splitter.get(), L"AVI Splitter"), S_OK);
    Com<IPin> sourceOut, splitterIn;
    ASSERT_EQ(FindPin(source.get(), PINDIR_OUTPUT, sourceOut.out()), S_OK);
    ASSERT_EQ(FindPin(splitter.get(), PINDIR_INPUT, splitterIn.out()), S_OK);
    // Wine's splitter is GStreamer's avidemux: without GStreamer's "good"
    // plugins it cannot parse at all, and with them GStreamer drops a FOURCC
    // it has no caps for, leaving a pin of no media type.
    const char *wine =
        "Wine's AVI Splitter is GStreamer's avidemux, which has no media type for ZVNR video:";
    // With no type given, the two pins negotiate the type themselves.
    HRESULT result = graph->ConnectDirect(sourceOut.get(), splitterIn.get(), nullptr);
    if (FAILED(result) && UnderWine())
      GTEST_SKIP() << wine << " here it did not even take the file (" << Hex(result)
                   << "), as when GStreamer's avidemux is not installed";
    ASSERT_EQ(result, S_OK) << "the AVI Splitter did not take the reference AVI: " << Hex(result);
    std::string why;
    // The splitter creates its output pins only after its input is connected, so they are searched
    // afterwards.
    result = FindPin(splitter.get(), PINDIR_OUTPUT, video, MEDIATYPE_Video, &why);
    if (FAILED(result) && UnderWine()) GTEST_SKIP() << wine << why;
    ASSERT_EQ(result, S_OK) << "the AVI Splitter offers no video stream:" << why;
  }
};

TEST_P(DirectShowPlayback, AviDecompressorPlaysEveryFrameIntoASinkOfOneSubtype) {
  const PlaybackCase &row = GetParam();
  const OutputFormat &format = Format(row.format);
  HostProject project;
  // Declared before the host, so it is destroyed after it.
  TempFolder folder;  // outlives the host, which writes the AVI into it
  project.avi = folder.file("reference.avi");
  project.width = kWidth;
  project.height = kHeight;
  project.frames = kFrames;
  project.testFrames = kTestFramesId;
  ServingHost host(project);
  ASSERT_TRUE(host.ready()) << host.log();

  // What each frame must look like in the sink's subtype.
  const size_t bytes = size_t(FormatImageBytes(format, kWidth, kHeight));
  // The expected images come from the library's own conversion of each frame the host serves,
  // rendered here frame by frame.
  const ColourRules rules = RulesFromEnvironment(kHeight);
  const TestProject served = ServedTestProject(project);
  std::vector<uint8_t> image(size_t(TestFrameBytes(served)));
  std::vector<std::vector<uint8_t>> expected(kFrames, std::vector<uint8_t>(bytes));
  for (int frame = 0; frame < kFrames; ++frame) {
    RenderTestFrame(served, frame, image.data());
    ASSERT_TRUE(ConvertFrame(format, rules, image.data(), kWidth, kHeight, expected[frame].data()));
  }

  // sinkFilter holds the sink's starting reference and outlives the graph's scope, so the samples
  // can be read after the graph is gone.
  OnlySubtypeSink *sink = new OnlySubtypeSink(*row.subtype, format, kWidth, kHeight);
  Com<IBaseFilter> sinkFilter;
  *sinkFilter.out() = sink;
  {
    Com<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               graph.outVoid()),
              S_OK);
    Com<IPin> video;
    AddVideoStream(graph.get(), row.feed, host.avi(), video.out());
    // Ends the test if the helper skipped or failed fatally.
    if (IsSkipped() || HasFatalFailure()) return;

    Com<IBaseFilter> decompressor;
    ASSERT_EQ(CoCreateInstance(CLSID_AVIDec, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               decompressor.outVoid()),
              S_OK);
    ASSERT_EQ(graph->AddFilter(decompressor.get(), L"AVI Decompressor"), S_OK);
    ASSERT_EQ(graph->AddFilter(sinkFilter.get(), L"Sink"), S_OK);
    Com<IPin> decompressorIn, decompressorOut;
    ASSERT_EQ(FindPin(decompressor.get(), PINDIR_INPUT, decompressorIn.out()), S_OK);
    // The decompressor's input is connected first, since its output types depend on the stream it
    // decodes.
    HRESULT result = graph->ConnectDirect(video.get(), decompressorIn.get(), nullptr);
    ASSERT_EQ(result, S_OK) << "the AVI Decompressor did not take the ZVNR stream: " << Hex(result);
    ASSERT_EQ(FindPin(decompressor.get(), PINDIR_OUTPUT, decompressorOut.out()), S_OK);
    {
      // For the record: the types the decompressor itself would offer.
      std::string proposed;
      Com<IEnumMediaTypes> types;
      AM_MEDIA_TYPE *type = nullptr;
      if (SUCCEEDED(decompressorOut->EnumMediaTypes(types.out())))
        while (types->Next(1, &type, nullptr) == S_OK) {
          proposed += " " + SubtypeName(type->subtype);
          FreeMediaTypeFields(*type);
          CoTaskMemFree(type);
        }
      RecordProperty("proposed", proposed);
    }
    // With no type given, the decompressor offers its own types to the sink's ReceiveConnection,
    // which records each one in offered().
    result = graph->ConnectDirect(decompressorOut.get(), sink->pin(), nullptr);
    std::string offered;
    for (const GUID &subtype : sink->offered()) offered += " " + SubtypeName(subtype);
    RecordProperty("offered", offered);
    ASSERT_EQ(result, S_OK) << "the AVI Decompressor found no way to " << SubtypeName(*row.subtype)
                            << "; the sink was offered" << offered;
    AM_MEDIA_TYPE connected = {};
    // The subtype both sides agreed on, freed after comparing.
    ASSERT_EQ(decompressorOut->ConnectionMediaType(&connected), S_OK);
    EXPECT_EQ(SubtypeName(connected.subtype), SubtypeName(*row.subtype));
    FreeMediaTypeFields(connected);

    // No clock: the graph delivers as fast as the codec decodes.
    Com<IMediaFilter> graphFilter;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaFilter, graphFilter.outVoid()), S_OK);
    // The graph passes the null clock on to each filter.
    ASSERT_EQ(graphFilter->SetSyncSource(nullptr), S_OK);
    EXPECT_TRUE(sink->clockCleared());
    Com<IMediaControl> control;
    Com<IMediaEvent> events;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.outVoid()), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, events.outVoid()), S_OK);
    result = control->Run();
    ASSERT_TRUE(SUCCEEDED(result)) << Hex(result);
    long code = 0;
    // The wait is in milliseconds, scaled by ScaledWait; code receives the event that ended it.
    result = events->WaitForCompletion(long(ScaledWait(60000)), &code);
    EXPECT_EQ(result, S_OK) << "the graph did not complete: " << Hex(result);
    EXPECT_EQ(code, EC_COMPLETE);
    // Stop joins the AVIFile source's sender thread, so no sample arrives after this point.
    EXPECT_EQ(control->Stop(), S_OK);
  }

  // Which frame each sample holds, in arrival order: exactly 0..N-1.
  EXPECT_EQ(sink->endsOfStream(), 1);
  std::vector<int> arrived, inOrder;
  for (int frame = 0; frame < kFrames; ++frame) inOrder.push_back(frame);
  for (const ReceivedSample &sample : sink->samples()) {
    EXPECT_FALSE(sample.newMediaType) << "a sample changed the type";
    int which = -1;
    // A sample is identified by exact byte equality with an expected frame; one matching none is
    // recorded as -1, so the order check below fails too.
    for (int frame = 0; frame < kFrames && which < 0; ++frame)
      if (sample.bytes == expected[frame]) which = frame;
    if (which < 0)
      ADD_FAILURE() << "sample " << arrived.size() << " (" << sample.bytes.size() << " of " << bytes
                    << " bytes) is no frame in " << format.name;
    arrived.push_back(which);
  }
  // A dropped frame shows here: losing frame 3 gives 0, 1, 2, 4, … with 29 entries instead of 30.
  EXPECT_EQ(arrived, inOrder);
  // Releases the sink's last reference (the graph is already gone) before the host is stopped and
  // its exit code is checked.
  sinkFilter.reset();
  ASSERT_TRUE(host.stop());
  EXPECT_EQ(host.exitCode(), 0u) << host.log();
}

// Each row's name becomes the name of its test.
INSTANTIATE_TEST_SUITE_P(Feeds, DirectShowPlayback, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PlaybackCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
