// Analytics records: a dictionary of facts that goes to the analytics manager when finalized,
// or nowhere when analytics were inactive at creation.
#include "zyr/std/instrument/CZYRAnalyticsData.h"

#include <type_traits>

#include "zyr/std/config/ZYRStartupOptions.h"
#include "zyr/std/core/CZYRError.h"
#include "zyr/std/core/ZYRUniqueID.h"
#include "zyr/std/core/internal/ZYRErrorBoundary.h"
#include "zyr/std/instrument/IImpZYRAnalyticsManager.h"
#include "zyr/std/values/CZYRDict.h"

namespace ZYRStd {

namespace {

using namespace ZYRPublic;

// Source name passed with every CZYRError raised in this file.
constexpr const char* kSource = "source/zyr/std/CZYRAnalyticsData";

// Used inside the ZYRErrorBoundary lambdas below, so the thrown CZYRError leaves the lambda and
// reaches the boundary that wraps it; line is the caller's __LINE__.
[[noreturn]] void raise(eZYRErrorType type, const char* message, int line) {
    throw CZYRError(type, message, kSource, line);
}

// The record itself: a unique ID, a snapshot of whether analytics were active, and an owned
// dictionary of facts. Writes reach the dictionary only while the record is enabled and not
// finalized, and finalize hands the record to the analytics queue at most once.
class IImp_ZYRAnalyticsData final : public CZYRPublicObject<I_AnalyticsData> {
public:
    // createDict reports failure through err rather than by throwing, so contents_ may stay null;
    // createAnalyticsData checks err after construction and discards the record then.
    explicit IImp_ZYRAnalyticsData(I_Error& err) {
        ZYRErrorBoundaryVoid(err, "Error in IImp_ZYRAnalyticsData constructor", kSource, __LINE__,
                             [&] {
                                 id_ = createUniqueID();
                                 // Captured once: later changes of the setting do not
                                 // reach records already made.
                                 enabled_ = ZYRIsAnalyticsActive();
                                 contents_ = createDict(err);
                             });
    }
    // contents_ is null when createDict failed, hence the test.
    ~IImp_ZYRAnalyticsData() override {
        if (contents_)
            contents_->release();
    }

    uint64_t getUniqueID() const override { return id_; }

    // Each set overload forwards to store, so every value type passes the same key, finalized and
    // enabled checks.
    void set(I_UniString* key, I_UniString* value, I_Error& err) override {
        store(key, value, err);
    }
    void set(I_UniString* key, double value, I_Error& err) override { store(key, value, err); }
    void set(I_UniString* key, unsigned int value, I_Error& err) override {
        store(key, value, err);
    }
    void set(I_UniString* key, int32_t value, I_Error& err) override { store(key, value, err); }
    void set(I_UniString* key, bool value, I_Error& err) override { store(key, value, err); }

    // Each get overload forwards to load; false means disabled, no dictionary, or a false from the
    // dictionary's own get.
    bool get(I_UniString* key, I_UniString** out, I_Error& err) override {
        return load(key, out, err);
    }
    bool get(I_UniString* key, double* out, I_Error& err) override { return load(key, out, err); }
    bool get(I_UniString* key, unsigned int* out, I_Error& err) override {
        return load(key, out, err);
    }
    bool get(I_UniString* key, int32_t* out, I_Error& err) override { return load(key, out, err); }
    bool get(I_UniString* key, bool* out, I_Error& err) override { return load(key, out, err); }

    bool isAnalyticsEnabled() override { return enabled_; }

    // Finalizing twice, or finalizing a disabled record, only sets the flag, so a disabled record
    // is never queued. An enabled one is queued wrapped in a C_SmartPtr to itself.
    void finalize(I_Error& err) override {
        ZYRErrorBoundaryVoid(
            err, "Error in IImp_ZYRAnalyticsData::finalize", kSource, __LINE__, [&] {
                if (finalized_ || !enabled_) {
                    finalized_ = true;
                    return;
                }
                // Set before the hand-over, after which the worker may read the record; taken
                // back when the record was not handed over, which no other thread then saw.
                finalized_ = true;
                try {
                    // ZYREnqueueAnalyticsRecord returns false when no manager is running; that
                    // becomes kZYRErrorInvalidFuncCall, and the catch below clears the flag so
                    // finalize can be tried again.
                    if (!ZYREnqueueAnalyticsRecord(C_SmartPtr<I_AnalyticsData>(this, true)))
                        raise(kZYRErrorInvalidFuncCall, "Analytics Manager not initialized",
                              __LINE__);
                } catch (...) {
                    finalized_ = false;
                    throw;
                }
            });
    }
    // Reports false whenever err already carries an error, whatever the flag says.
    bool isFinalized(I_Error& err) override { return !err.errorOccurred() && finalized_; }

private:
    // A null key fails with kZYRErrorBadParam first; the finalized test comes before the enabled
    // test, so even a disabled record refuses writes once finalized, while an unfinalized disabled
    // record drops them without error.
    template <class T> void store(I_UniString* key, T value, I_Error& err) {
        ZYRErrorBoundaryVoid(err, "Error in IImp_ZYRAnalyticsData::set", kSource, __LINE__, [&] {
            if (!key)
                raise(kZYRErrorBadParam, "Bad argument to IImp_ZYRAnalyticsData::set", __LINE__);
            if (finalized_)
                raise(kZYRErrorFinalized, "Finalized objects can't be modified", __LINE__);
            if (enabled_ && contents_)
                contents_->set(key, value, err);
        });
    }
    // No null-key test here: the key goes straight to the dictionary's get, and a disabled record
    // or one without a dictionary answers false without calling it.
    template <class T> bool load(I_UniString* key, T* out, I_Error& err) {
        return ZYRErrorBoundary(
            err, false, "Error in IImp_ZYRAnalyticsData::get", kSource, __LINE__,
            [&] { return enabled_ && contents_ && contents_->get(key, out, err); });
    }

    // The finalized flag is written by the filling thread before the record is queued, and
    // read by the worker only after the queue's lock hands the record over.
    bool finalized_ = false;
    uint64_t id_ = 0;
    bool enabled_ = false;
    I_Dict* contents_ = nullptr; // owned
};

// Raised by CZYRAnalyticsData::valid when the wrapper holds no implementation.
[[noreturn]] void nullObject(int line) {
    raise(kZYRErrorInvalidObject, "Null object", line);
}

} // namespace

// The smart pointer adopts the new object (second argument false); if the constructor left an
// error in err, null is returned and the pointer drops the half-built record, otherwise detach
// passes the reference to the caller.
I_AnalyticsData* createAnalyticsData(ZYRPublic::I_Error& err) {
    return ZYRErrorBoundary<I_AnalyticsData*>(
        err, nullptr, "Error in IImp_ZYRAnalyticsData::create", kSource, __LINE__,
        [&]() -> I_AnalyticsData* {
            C_SmartPtr<I_AnalyticsData> record(new IImp_ZYRAnalyticsData(err), false);
            return err.errorOccurred() ? nullptr : record.detach();
        });
}

CZYRAnalyticsData::CZYRAnalyticsData()
    : CZYRInterfaceValue(throwing([](C_Error& err) { return createAnalyticsData(err); }), false) {}
CZYRAnalyticsData::~CZYRAnalyticsData() = default;

// Every wrapper method goes through this, so a wrapper without implementation throws
// kZYRErrorInvalidObject instead of dereferencing null.
I_AnalyticsData* CZYRAnalyticsData::valid() const {
    if (!impl_)
        nullObject(__LINE__);
    return impl_;
}

// Each set unwraps key and value to their interfaces and runs the call under throwing, which
// supplies the C_Error the implementation reports into.
void CZYRAnalyticsData::set(const CZYRUniString& key, const CZYRUniString& value) {
    throwing([&](C_Error& err) { valid()->set(key.getImpl(), value.getImpl(), err); });
}
void CZYRAnalyticsData::set(const CZYRUniString& key, unsigned int value) {
    throwing([&](C_Error& err) { valid()->set(key.getImpl(), value, err); });
}
void CZYRAnalyticsData::set(const CZYRUniString& key, int32_t value) {
    throwing([&](C_Error& err) { valid()->set(key.getImpl(), value, err); });
}
void CZYRAnalyticsData::set(const CZYRUniString& key, double value) {
    throwing([&](C_Error& err) { valid()->set(key.getImpl(), value, err); });
}
void CZYRAnalyticsData::set(const CZYRUniString& key, bool value) {
    throwing([&](C_Error& err) { valid()->set(key.getImpl(), value, err); });
}

void CZYRAnalyticsData::finalize() {
    throwing([&](C_Error& err) { valid()->finalize(err); });
}
bool CZYRAnalyticsData::isFinalized() const {
    return throwing([&](C_Error& err) { return valid()->isFinalized(err); });
}
// These two getters take no error object, so they call the implementation directly; valid still
// throws on a missing one.
bool CZYRAnalyticsData::isAnalyticsEnabled() const {
    return valid()->isAnalyticsEnabled();
}
unsigned long long CZYRAnalyticsData::getUniqueID() const {
    return valid()->getUniqueID();
}

} // namespace ZYRStd
