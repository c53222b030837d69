// Help > About: the program's logo, its name, version and web address; a click on the address
// opens it in the web browser.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <string>

class BoxButton;
class TransPicBox;

// The maker's web address (a host name, no scheme) when the settings file names none.
inline constexpr const char* DefaultWebSiteAddress = "www.example.org";

class SettingsFile;
// The `WebSiteAddress` setting of [Settings]. Only a plain host name is taken, so the address
// always opens as a web page; anything else gives the default.
std::string WebSiteAddress(const SettingsFile& settings);

// The version line: "Version 3.0   (build 47)", or for comments holding "BETA" (case-sensitive)
// "BETA 2 of Version 3.0  (build 47)".
std::string aboutVersionLine(const std::string& comments, int32_t major, int32_t minor, int32_t revision);
// The program's version comments; a text holding "BETA" marks a beta build.
std::string versionComments();

// The three drawn text lines; the address line's rectangle is kept for the pointer's hit test.
class WebsitePicture : public QWidget {
    Q_OBJECT
  public:
    explicit WebsitePicture(QWidget* parent = nullptr);
    // Draws title, version line and address centred, one below the other, in Arial 11 bold white.
    void drawLines(const QString& title, const QString& version, const QString& address);
    QRect addressRect() const { return address_; }
    const QImage& picture() const { return picture_; }

  signals:
    void moved(int x, int y);
    void clicked();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    QImage picture_;
    QRect address_;
};

class frmAbout : public QDialog {
    Q_OBJECT
  public:
    explicit frmAbout(const std::string& webSite = DefaultWebSiteAddress, QWidget* parent = nullptr);

    void OKBox_Click();
    // Pointer at (x, y) in the picture's pixels: over the address the hand cursor and hover on.
    void PicWebsite_MouseMove(int32_t x, int32_t y);
    // Opens the address while the pointer is over it.
    void PicWebsite_Click();
    bool hover() const { return hover_; }
    // The address as the browser gets it.
    QString siteUrl() const;

    TransPicBox* TransPicBox1 = nullptr;
    WebsitePicture* PicWebsite = nullptr;
    BoxButton* OKBox = nullptr;

  private:
    void Form_Load();

    QString webSite_;
    bool hover_ = false;
};
