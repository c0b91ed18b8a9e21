/*
 * Presents a microphone bin as a media stream with one audio track. The stream owns the bin and
 * hands out its track, and the track mutes through the volume element it holds. A capture ends in
 * one of two ways: dispose() stops the bin and takes it out of whatever pipeline holds it, while
 * destruction alone leaves a bin that still has a parent to that pipeline.
 */
#pragma once

// The engine's capture: a microphone bin and its one audio track.

#include "core/calling/gst_media_engine_parts.hh"
#include "core/calling/media_engine.h"

#include <QString>

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <vector>

namespace velquin {

class GstCaptureStream;

class GstCaptureTrack final : public MediaTrack {
public:
    GstCaptureTrack(QString id, GstElement* volume)
        : id_(std::move(id)), volume_(GST_ELEMENT(gst_object_ref(volume))) {}
    ~GstCaptureTrack() override { gst_object_unref(volume_); }
    QString id() const override { return id_; }
    QString kind() const override { return QStringLiteral("audio"); }
    QString label() const override { return QStringLiteral("Microphone"); }
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override {
        enabled_ = enabled;
        g_object_set(volume_, "mute", enabled ? FALSE : TRUE, nullptr);
    }
    // Stopping a track only mutes it; the bin keeps running until the stream is disposed of.
    QCoro::Task<void> stop() override {
        setEnabled(false);
        co_return;
    }
    const QString& levelName() const { return id_; }
    // The capture this track is the audio of.
    std::weak_ptr<GstCaptureStream> stream;

private:
    QString id_;
    GstElement* volume_;
    bool enabled_ = true;
};

class GstCaptureStream final : public MediaStream {
public:
    // Takes over the caller's reference on bin, which the destructor gives up, but adds one of its
    // own on dsp, which may be null.
    GstCaptureStream(GstElement* bin, std::shared_ptr<GstCaptureTrack> track, GstElement* dsp)
        : bin_(bin), track_(std::move(track)), dsp_(dsp ? GST_ELEMENT(gst_object_ref(dsp)) : nullptr) {}
    ~GstCaptureStream() override {
        // A capture inside a call pipeline stops with it.
        if (GstObject* parent = gst_object_get_parent(GST_OBJECT(bin_))) {
            gst_object_unref(parent);
        } else {
            // An element must be in NULL before its last reference goes.
            gst_element_set_state(bin_, GST_STATE_NULL);
        }
        if (dsp_) {
            gst_object_unref(dsp_);
        }
        gst_object_unref(bin_);
    }
    std::vector<std::shared_ptr<MediaTrack>> tracks() const override { return {track_}; }
    QCoro::Task<void> dispose() override {
        // The work has a reference of its own, so the bin stays valid even if the stream is
        // destroyed before the work ends.
        GstElement* bin = GST_ELEMENT(gst_object_ref(bin_));
        std::function<void()> work = [bin] {
            // Out of the pipeline's own state changes before it stops.
            gst_element_set_locked_state(bin, TRUE);
            gst_element_set_state(bin, GST_STATE_NULL);
            if (GstObject* parent = gst_object_get_parent(GST_OBJECT(bin))) {
                gst_bin_remove(GST_BIN(parent), bin);
                gst_object_unref(parent);
            }
            gst_object_unref(bin);
        };
        auto task = gst_parts::offThread(std::move(work));
        co_await task;
    }
    GstElement* bin() const { return bin_; }
    GstElement* dsp() const { return dsp_; }
    std::shared_ptr<GstCaptureTrack> track() const { return track_; }

private:
    GstElement* bin_;
    std::shared_ptr<GstCaptureTrack> track_;
    GstElement* dsp_;
};

} // namespace velquin
